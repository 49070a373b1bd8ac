// aaxhost: renders an AAX module's instrument into a WAV file.
//   aaxhost --bundle "<build>/bundle/Quirvel V.aaxplugin" [--rate 48000]
//           [--seconds 5] [--notes 60,64,67] [--block 256] [--out render.wav]
//           [--editor]
// Prints the description it read; exits 0, or 1 with the step that failed.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "aaxhost/AAXHost.h"

namespace {

// Returns 1 so that main can report a step and leave in one return statement, with its locals
// destroyed on the way out.
int Fail(const std::string& step)
{
    std::fprintf(stderr, "aaxhost: %s\n", step.c_str());
    return 1;
}

const char* KindName(aaxhost::FieldKind kind)
{
    switch (kind)
    {
    case aaxhost::FieldKind::AudioIn: return "audio input";
    case aaxhost::FieldKind::AudioOut: return "audio output";
    case aaxhost::FieldKind::SideChainIn: return "side-chain input";
    case aaxhost::FieldKind::BufferLength: return "buffer length";
    case aaxhost::FieldKind::SampleRate: return "sample rate";
    case aaxhost::FieldKind::PrivateData: return "private data";
    case aaxhost::FieldKind::MidiNode: return "MIDI node";
    case aaxhost::FieldKind::DataInPort: return "data-in port";
    }
    // Reached only for a value outside the cases above; with no default label, a compiler can warn
    // when a new enumerator is left out.
    return "?";
}

} // namespace

int main(int argc, char** argv)
{
    std::string bundle;
    std::string out = "render.wav";
    float rate = 48000.0f;
    double seconds = 5.0;
    int32_t block = 256;
    bool editor = false;
    std::vector<int> notes{60, 64, 67};
    // An option that takes a value is matched only if another argument follows. A trailing
    // "--rate" therefore falls through to the usage text and exit code 2, which keeps command-line
    // mistakes apart from failed steps (1).
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--bundle" && more)
            bundle = argv[++i];
        else if (a == "--out" && more)
            out = argv[++i];
        else if (a == "--rate" && more)
            rate = std::strtof(argv[++i], nullptr);
        else if (a == "--seconds" && more)
            seconds = std::strtod(argv[++i], nullptr);
        else if (a == "--block" && more)
            block = std::atoi(argv[++i]);
        else if (a == "--editor")
            editor = true;
        else if (a == "--notes" && more)
        {
            // The given list replaces the default chord instead of extending it. An item that is
            // not a number becomes note 0, and an empty list renders without notes.
            notes.clear();
            std::stringstream list(argv[++i]);
            std::string item;
            while (std::getline(list, item, ','))
                notes.push_back(std::atoi(item.c_str()));
        }
        else
        {
            std::fprintf(stderr,
                         "usage: aaxhost --bundle <x.aaxplugin> [--rate hz] [--seconds s] [--notes 60,64,67] "
                         "[--block frames] [--out file.wav] [--editor]\n");
            return 2;
        }
    }
    if (bundle.empty())
        return Fail("no --bundle given");
    // Text that is not a number parses as 0, so it is rejected here too.
    if (rate <= 0.0f || seconds <= 0.0 || block <= 0 || block > 4096)
        return Fail("rate, seconds and block must be positive (block at most 4096)");

    aaxhost::Module module(bundle);
    if (!module.Loaded())
        return Fail("load: " + module.Error());
    const aaxhost::Description& d = module.GetDescription();
    std::printf("effect      : %s (%s)\n", d.effectName.c_str(), d.effectId.c_str());
    std::printf("manufacturer: %s, category 0x%X, package version %u\n", d.manufacturerName.c_str(), d.category,
                d.packageVersion);
    for (const auto& [index, field] : d.fields)
        std::printf("field %2d    : %s%s%s\n", index, KindName(field.kind), field.name.empty() ? "" : " ",
                    field.name.c_str());
    for (const auto& [id, value] : d.properties)
        std::printf("property %3d: 0x%08X\n", id, static_cast<unsigned>(value));
    // Checked after the printing, so a module whose registration failed still shows what it
    // described.
    if (d.result != AAX::kSuccess)
        return Fail("register: result " + std::to_string(d.result));
    if (d.render == nullptr || d.createParameters == nullptr)
        return Fail("register: no render procedure or parameters factory");

    aaxhost::Instance::Options options;
    options.sampleRate = rate;
    options.maxFrames = block;
    aaxhost::Instance instance(module, options);
    if (!instance.Initialized())
        return Fail("initialise the instance");
    std::printf("parameters  : %zu\n", instance.ParameterIds().size());

    // Declared after the module and the instance, so every early return destroys the editor before
    // the two objects it was built on.
    std::unique_ptr<aaxhost::Editor> view;
    if (editor)
    {
        view = std::make_unique<aaxhost::Editor>(instance, module);
        if (!view->Open())
            return Fail("open the editor (is DISPLAY set?)");
        const AAX::Point size = view->ViewSize();
        std::printf("editor      : %.0f x %.0f\n", size.horz, size.vert);
    }

    // The fraction is dropped: 5 s at 48000 Hz gives 240000 frames.
    const auto total = static_cast<int64_t>(seconds * rate);
    std::vector<std::vector<float>> channels(static_cast<size_t>(instance.OutputChannels()));
    auto render = [&] {
        // The last block may be shorter: 240000 frames in blocks of 256 make 937 full blocks and
        // one of 128.
        for (int64_t done = 0; done < total; done += block)
        {
            const auto frames = static_cast<int32_t>(std::min<int64_t>(block, total - done));
            std::vector<aaxhost::MidiMessage> midi;
            if (done == 0)
                for (int n : notes)
                    midi.push_back({0, {0x90, static_cast<uint8_t>(n & 0x7F), 100}});
            // True for one block only, the one that reaches three quarters of the render, which
            // leaves the last quarter for the release. With 240000 frames the point is 180000, so
            // the note-offs go with the block starting at 179968. A render that fits in one block
            // gets note-ons and note-offs together, in that order.
            if (done < total * 3 / 4 && done + frames >= total * 3 / 4)
                for (int n : notes)
                    midi.push_back({0, {0x80, static_cast<uint8_t>(n & 0x7F), 0}});
            instance.Render(frames, midi);
            // Takes just the frames rendered in this pass, so each channel ends up with exactly
            // total samples.
            for (size_t c = 0; c < channels.size(); ++c)
                channels[c].insert(channels[c].end(), instance.Output(static_cast<int32_t>(c)).begin(),
                                   instance.Output(static_cast<int32_t>(c)).begin() + frames);
        }
    };
    // This thread is the host's user-interface thread: it wakes the
    // instance's parameters (and its editor) up until the render is done.
    std::atomic<bool> rendered{false};
    // The lambda fills channels by reference, so this thread must not read them before the join.
    std::thread audio([&] {
        render();
        rendered = true;
    });
    while (!rendered)
    {
        if (view)
            view->Pump();
        else
            instance.Parameters().TimerWakeup();
        // Wakes up about 50 times a second, so the end of the render is noticed up to about 20 ms
        // late.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    audio.join();
    // Closes the editor while the instance and the module still exist.
    view.reset();

    double peak = 0.0;
    for (const auto& channel : channels)
        for (float s : channel)
        {
            // Tested before the maximum, because std::max would keep the old peak when compared
            // with a NaN and hide it. A failure here returns before a WAV file is written.
            if (!std::isfinite(s))
                return Fail("render: a sample is not finite");
            peak = std::max(peak, static_cast<double>(std::fabs(s)));
        }
    std::printf("rendered    : %lld frames, peak %.4f\n", static_cast<long long>(total), peak);
    if (!aaxhost::WriteWav(out, channels, static_cast<int32_t>(rate)))
        return Fail("write " + out);
    std::printf("written     : %s\n", out.c_str());
    return 0;
}
