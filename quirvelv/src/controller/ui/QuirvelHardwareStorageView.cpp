/*
 * Shows storage figures as bar heights and label texts. Results arrive through the listener
 * callbacks, which turn a used share into a height and pass it with a text to SetGauge, where all
 * three gauges are written. The preview of a file to send scales itself by the total that the last
 * finished computation reported, so it depends on one having ended before. The gauges can be
 * written once UpdateAfterChildrenLoading has bound every label and bar; earlier results leave the
 * widgets alone.
 */
#include "ui/QuirvelHardwareStorageView.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "hwstorage/StandardPaths.h"
#include "jucekorvanelib/widgets/layout/Flex.h"

namespace Korvane::Quirvel {

using JuceKorvaneLib::DeclarativeUI::SmartComponent;

QuirvelHardwareStorageView::QuirvelHardwareStorageView(const std::string& name, Hardware::StorageController* storage,
                                                       IsSynchronised synchronised, Recompute recompute)
    : SmartComponent(name), mStorage(storage), mSynchronised(std::move(synchronised)), mRecompute(std::move(recompute))
{
    // With neither a callback nor a storage controller mRecompute stays empty, which RecomputeData
    // checks before calling it.
    if (!mRecompute && mStorage != nullptr)
        mRecompute = [storage](Hardware::ContentKind kind) { storage->RecomputeStorage(kind); };
    if (mStorage != nullptr)
        mStorage->AddListener(this);
}

QuirvelHardwareStorageView::~QuirvelHardwareStorageView()
{
    if (mStorage != nullptr)
        mStorage->RemoveListener(this);
}

std::string QuirvelHardwareStorageView::SampleAmountText(const std::string& label, uint64_t bytes)
{
    // The product is formed in double and narrowed afterwards. 480000 gives "10.0".
    const float seconds = static_cast<float>(static_cast<double>(bytes) * (1.0 / kSampleRate));
    // Even the largest 64-bit amount has 15 digits before the point after the division, so the
    // text fits.
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(seconds));
    return label + " (" + text + " s)";
}

std::string QuirvelHardwareStorageView::CountText(const std::string& label, uint64_t count)
{
    return label + " (" + std::to_string(count) + ")";
}

void QuirvelHardwareStorageView::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    for (int i = 0; i < 3; ++i)
    {
        // Children are found by this view's own name plus a suffix: a view named "Store" needs
        // "Store Samples Label" and "Store Samples Bar". Renaming either side alone ends in the
        // exception below.
        SmartComponent* label = GetChild(GetName() + kLabelSuffixes[i], true);
        if (label == nullptr)
            throw CException(std::string("Cannot get label component (suffix ") + kLabelSuffixes[i] + ")",
                             "Korvane::Quirvel::QuirvelHardwareStorageView", __LINE__);
        SmartComponent* bar = GetChild(GetName() + kBarSuffixes[i], true);
        if (bar == nullptr)
            throw CException(std::string("Cannot get bar component (suffix ") + kBarSuffixes[i] + ")",
                             "Korvane::Quirvel::QuirvelHardwareStorageView", __LINE__);
        mLabels[i] = label;
        mBars[i] = bar;
        // The text must be saved before a gauge overwrites it, because OnBeginRecompute puts it
        // back while a computation runs.
        mDeclaredTexts[i] = label->GetText();
    }
    // Set after all three pairs are bound. If a lookup throws, the flag stays false and the
    // methods that test it do not touch the pointers.
    mChildrenLoaded = true;
}

bool QuirvelHardwareStorageView::RegisterSlotImpl(const std::string& name)
{
    if (name == "RecomputeData")
        RegisterSlot(name, std::function<void()>([this] { RecomputeData(); }));
    else if (name == "SetTemporarySource")
        RegisterSlot(name, std::function<void(const std::string&)>([this](const std::string& path) {
                         // The slot's text is read as UTF-8, whatever the platform's own narrow
                         // encoding is.
                         SetTemporarySource(Hardware::LocalPath(std::filesystem::u8path(path)));
                     }));
    else if (name == "ResetTemporarySource")
        RegisterSlot(name, std::function<void()>([this] { ResetTemporarySource(); }));
    else
        return SmartComponent::RegisterSlotImpl(name);
    return true;
}

void QuirvelHardwareStorageView::RecomputeData()
{
    // An absent synchronisation callback counts as not synchronised, so nothing is requested. The
    // request is dropped, not queued: someone has to call again once the link is ready.
    if (!mChildrenLoaded || !mRecompute || !mSynchronised || !mSynchronised())
        return;
    mRecompute(Hardware::ContentKind::Sample);
    mRecompute(Hardware::ContentKind::Wavetable);
}

int QuirvelHardwareStorageView::HeightOf(double fraction) const
{
    // Written as a negated comparison so that NaN also gives 0, as do zero and negative fractions.
    // Otherwise the result is cut to whole pixels: 0.5 of a height of 101 gives 50.
    if (!(fraction > 0.0))
        return 0;
    return static_cast<int>(static_cast<float>(fraction) * static_cast<float>(getHeight()));
}

void QuirvelHardwareStorageView::SetGauge(int gauge, int height, const std::string& text)
{
    // Listener callbacks can come before the children are bound, when the pointers below are still
    // null.
    if (!mChildrenLoaded)
        return;
    // Only the bar takes the gauge's height. The label keeps the height the
    // description gave it: sized like the bar it would vanish with an empty
    // store or a failed computation, whose texts are the ones to read then.
    SmartComponent* bar = mBars[gauge];
    // Inside a flex container the item of the child that holds the bar takes
    // the height, so that the container's layout keeps it.
    juce::Component* child = bar;
    // The walk goes up from the bar and ends at the nearest Flex, or after this view itself has
    // been looked at; containers outside the view are not touched.
    for (juce::Component* up = bar->getParentComponent(); up != nullptr && up != this->getParentComponent();
         child = up, up = up->getParentComponent())
        if (auto* flex = dynamic_cast<JuceKorvaneLib::DeclarativeUI::Flex*>(up))
        {
            if (child == bar)
                flex->SetItemHeight(bar, height);
            break;
        }
    bar->setSize(bar->getWidth(), height);
    mLabels[gauge]->SetText(text);
    mLabels[gauge]->repaint();
}

void QuirvelHardwareStorageView::OnBeginRecompute(Hardware::ContentKind kind)
{
    // The kind's numeric value serves as the gauge index here, so it has to agree with kSamples
    // and kWavetables. The range check keeps any other value away from the temporary gauge. The
    // bar keeps its old height until the result arrives.
    const int gauge = static_cast<int>(kind);
    if (mChildrenLoaded && gauge >= 0 && gauge < 2)
        mLabels[gauge]->SetText(mDeclaredTexts[gauge]);
}

void QuirvelHardwareStorageView::OnEndRecompute(Hardware::ContentKind kind, uint64_t totalSize, uint64_t usedSize,
                                                uint64_t count)
{
    // Stored for either kind and even before the children are bound, since SetTemporarySource
    // divides by it later. The most recent result wins.
    mLastTotal = totalSize;
    // A total of 0 would divide by zero, so it counts as empty. With 25 used of 100 in a view 200
    // pixels high the bar becomes 50 pixels high.
    const double fraction = totalSize > 0 ? static_cast<double>(usedSize) / static_cast<double>(totalSize) : 0.0;
    if (kind == Hardware::ContentKind::Sample)
        SetGauge(kSamples, HeightOf(fraction), SampleAmountText("Samples", usedSize));
    else
        SetGauge(kWavetables, HeightOf(fraction), CountText("Wavetables", count));
}

void QuirvelHardwareStorageView::OnRecomputeFailed(Hardware::ContentKind kind, uint64_t /*totalSize*/)
{
    // mLastTotal is left as it was, so the preview goes on using the last total that was reported
    // successfully.
    SetGauge(kind == Hardware::ContentKind::Sample ? kSamples : kWavetables, 0, "Error");
}

void QuirvelHardwareStorageView::SetTemporarySource(const Hardware::LocalPath& path)
{
    CLog::Log("internal", kLogWarning, "[QuirvelHardwareStorageView] temporary source ", path.ToString());
    const std::optional<Hardware::ContentKind> kind = path.GetKind();
    std::error_code error;
    // The cache path is asked for only when the path has a kind; the test below rejects the other
    // case before the empty path is looked up.
    const std::filesystem::path cache = kind ? Hardware::GetLocalCachePath(path) : std::filesystem::path();
    if (!kind || !std::filesystem::exists(cache, error))
    {
        // A rejected path leaves the temporary gauge as it was, including an earlier preview.
        CLog::Log("gui", kLogError, "Invalid path ", path.ToString());
        return;
    }
    const uint64_t size = std::filesystem::file_size(cache, error);
    const std::string text =
        *kind == Hardware::ContentKind::Sample ? SampleAmountText("To transfer", size) : CountText("To transfer", 1);
    // Until a computation has ended mLastTotal is 0: the label then shows its text beside a bar of
    // height 0.
    const double fraction = mLastTotal > 0 ? static_cast<double>(size) / static_cast<double>(mLastTotal) : 0.0;
    SetGauge(kTemporary, HeightOf(fraction), text);
}

void QuirvelHardwareStorageView::ResetTemporarySource()
{
    KLOG_LOC("internal", kLogWarning, "ResetTemporarySource");
    SetGauge(kTemporary, 0, std::string());
}

} // namespace Korvane::Quirvel
