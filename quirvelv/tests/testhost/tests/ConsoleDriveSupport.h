// The remote console of an instance that the JUCE host holds, as the maker's
// tools open and ask it: a test program that uses it links the platform
// layer (the IPC client) and includes the remote tests' folder (the private
// runtime folder the console's socket goes into).
#pragma once

#include <chrono>
#include <future>
#include <string>

#include <juce_audio_processors/juce_audio_processors.h>

#include "PluginTestSupport.h"
#include "platform/LocalIpc.h"
#include "testhost/EditorWindow.h"
#include "testhost/WindowPixels.h"

namespace testhost {

// Opens the instance's console. The instrument is a single component: its
// controller answers the connection-point messages of the component JUCE
// holds. kNoInterface when JUCE shows no component.
inline Steinberg::tresult OpenConsole(juce::AudioPluginInstance& instance)
{
    struct ComponentOf : juce::ExtensionsVisitor {
        void visitVST3Client(const VST3Client& client) override
        {
            component = static_cast<Steinberg::FUnknown*>(client.getIComponentPtr());
        }
        Steinberg::FUnknown* component = nullptr;
    } visitor;
    instance.getExtensions(visitor);
    if (visitor.component == nullptr)
        return Steinberg::kNoInterface;
    return plugintests::SendHostData(visitor.component, 2);
}

// A console line and its reply ("(not sent)" or "(no reply)" when the IPC
// fails). The console runs its lines on the plug-in's message thread, which
// is the test's thread: the host's messages are pumped while the reply is on
// its way, 30 seconds at most.
inline std::string AskConsole(Korvane::IPC::IPCClient& client, const std::string& line)
{
    auto reply = std::async(std::launch::async, [&client, line] {
        std::string text;
        if (client.SendRequest(line, true).code != Korvane::IPC::IPCErrorCode::Ok)
            return std::string("(not sent)");
        if (client.GetReply(text).code != Korvane::IPC::IPCErrorCode::Ok)
            return std::string("(no reply)");
        return text;
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (reply.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < end) {
        KeepGoingOnXErrors();
        PumpMessages(10);
    }
    return reply.get();
}

}  // namespace testhost
