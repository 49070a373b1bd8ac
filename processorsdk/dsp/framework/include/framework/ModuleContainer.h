// An inner node of the module tree. Holds its children by value, lays their
// parameter ids out one after the other (child i owns the ids after those of
// children 0..i-1), routes every call to the child that owns an id, and may
// add "additional parameters" of its own after the children's range; each
// additional parameter can forward its value to a list of target ids.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <boost/container/small_vector.hpp>

#include "framework/Module.h"

namespace Korvane::dsp {

// Block size and rate at which a container runs its children.
struct ProcessingSetup {
    std::uint32_t blockSize;
    float sampleRate;
};

// Tag selecting the container constructor that passes one tuple of
// constructor arguments to each child.
struct ChildArgsTag {
    explicit ChildArgsTag() = default;
};
inline constexpr ChildArgsTag kChildArgs{};

namespace detail {

// Text logged for a name request with an id outside the container's range.
std::string ParamIdOutOfBoundsMessage(std::uint32_t id, std::uint32_t childParamCount, std::uint32_t additionalCount);
// Logs that text (category "audio_engine", level error); the text is built
// only when the logger is enabled.
void LogParamIdOutOfBounds(std::uint32_t id, std::uint32_t childParamCount, std::uint32_t additionalCount);

template <std::size_t I, class T>
struct ChildSlot {
    ChildSlot() = default;
    template <class Tuple>
    ChildSlot(ChildArgsTag, Tuple&& args) : module(std::make_from_tuple<T>(std::forward<Tuple>(args)))
    {
    }
    T module;
};

template <std::size_t N, class Seq>
struct ReversedIndex;
template <std::size_t N, std::size_t... I>
struct ReversedIndex<N, std::index_sequence<I...>> {
    using type = std::index_sequence<(N - 1 - I)...>;
};

template <class Seq, class... Ts>
struct ChildSet;

// The slots are bases in reverse index order, so that the children are
// constructed from the last to the first and destroyed from the first to
// the last.
template <std::size_t... I, class... Ts>
struct ChildSet<std::index_sequence<I...>, Ts...>
    : ChildSlot<I, std::tuple_element_t<I, std::tuple<Ts...>>>... {
    ChildSet() = default;
    template <class ArgsTuple>
    ChildSet(ChildArgsTag tag, ArgsTuple&& all)
        : ChildSlot<I, std::tuple_element_t<I, std::tuple<Ts...>>>(tag, std::get<I>(std::forward<ArgsTuple>(all)))...
    {
    }
};

}  // namespace detail

template <class... Children>
class ModuleContainer : public Module {
public:
    static constexpr std::size_t kNumChildren = sizeof...(Children);

    // Parameter count of each child, and where each child's id range starts.
    static constexpr std::array<std::uint32_t, kNumChildren> kChildParamCounts{ParamCountOf<Children>...};
    static constexpr std::array<std::uint32_t, kNumChildren + 1> kChildStarts = [] {
        std::array<std::uint32_t, kNumChildren + 1> starts{};
        for (std::size_t i = 0; i < kNumChildren; ++i)
            starts[i + 1] = starts[i] + kChildParamCounts[i];
        return starts;
    }();
    // S: ids below this belong to the children.
    static constexpr std::uint32_t kNumChildParams = kChildStarts[kNumChildren];
    // Parameter count of the container type. A concrete container that adds
    // additional parameters redeclares this as kNumChildParams + their number.
    static constexpr std::uint32_t kNumParams = kNumChildParams;

    template <std::size_t I>
    using ChildType = std::tuple_element_t<I, std::tuple<Children...>>;

    using TargetList = boost::container::small_vector<std::uint32_t, 4>;

    // Children default-constructed.
    explicit ModuleContainer(std::string_view moduleName = {}, std::uint32_t inputs = 0, std::uint32_t outputs = 0,
                             std::vector<ModuleParam> additional = {})
        : Module(moduleName, inputs, outputs)
    {
        AddParameters(std::move(additional));
    }

    // Child i is constructed from the i-th tuple of arguments (std::tuple<> for none).
    template <class... ArgTuples>
        requires(sizeof...(ArgTuples) == kNumChildren)
    ModuleContainer(ChildArgsTag tag, std::string_view moduleName, std::uint32_t inputs, std::uint32_t outputs,
                    std::vector<ModuleParam> additional, ArgTuples&&... childArgs)
        : Module(moduleName, inputs, outputs),
          children_(tag, std::forward_as_tuple(std::forward<ArgTuples>(childArgs)...))
    {
        AddParameters(std::move(additional));
    }

    ModuleContainer(const ModuleContainer&) = delete;
    ModuleContainer& operator=(const ModuleContainer&) = delete;

    ~ModuleContainer() override = default;

    void Init(float sampleRate, std::uint32_t blockSize) override
    {
        const ProcessingSetup setup = GetProcessingSetup(sampleRate, blockSize);
        ForEachChild([&](auto& child) { child.Init(setup.sampleRate, setup.blockSize); });
        Prepare(sampleRate, blockSize);
        DoReset(true);
        wasReset = true;
        wasHardReset = true;
        additionalChanged = true;
    }

    void PrepareTree(float sampleRate, std::uint32_t blockSize) override
    {
        const ProcessingSetup setup = GetProcessingSetup(sampleRate, blockSize);
        ForEachChild([&](auto& child) { child.PrepareTree(setup.sampleRate, setup.blockSize); });
        Prepare(sampleRate, blockSize);
    }

    void Shutdown() override
    {
        ForEachChild([](auto& child) { child.Shutdown(); });
        OnShutdown();
    }

    void Reset(bool hard) override
    {
        ForEachChild([&](auto& child) { child.Reset(hard); });
        DoReset(hard);
        wasReset = true;
        if (hard) {
            wasHardReset = true;
            additionalChanged = true;
        }
    }

    bool SetParameterNormalized(std::uint32_t id, float value) override
    {
        if (id < kNumChildParams) {
            RouteToChild(id, [&](auto& child, std::uint32_t local) { child.SetParameterNormalized(local, value); });
            return true;
        }
        const std::uint32_t k = id - kNumChildParams;
        if (k >= additionalParams.size())
            return true;
        ModuleParam& param = additionalParams[k];
        MarkAdditional(k, additionalChangedFlags[k] != 0 || ValueDiffers(value, param.GetNormalizedValue()));
        param.SetNormalizedValue(value);
        ForwardToTargets(k, value);
        return true;
    }

    float GetParameterNormalized(std::uint32_t id) override
    {
        if (id < kNumChildParams) {
            float result = 0.0f;
            RouteToChild(id, [&](auto& child, std::uint32_t local) { result = child.GetParameterNormalized(local); });
            return result;
        }
        const std::uint32_t k = id - kNumChildParams;
        if (k >= additionalParams.size())
            return 0.0f;
        return additionalParams[k].GetNormalizedValue();
    }

    void GetParameterName(std::uint32_t id, ParamNameWriter& writer) override
    {
        if (id < kNumChildParams) {
            AppendOwnName(writer);
            RouteToChild(id, [&](auto& child, std::uint32_t local) { child.GetParameterName(local, writer); });
            return;
        }
        const std::uint32_t k = id - kNumChildParams;
        if (k >= additionalParams.size()) {
            detail::LogParamIdOutOfBounds(id, kNumChildParams, static_cast<std::uint32_t>(additionalParams.size()));
            return;
        }
        AppendOwnName(writer);
        writer.Append(additionalParams[k].name);
    }

    // Only the container's own flags; each child's flags are cleared by
    // RunModule when it runs.
    void SetParametersChanged(bool value) override
    {
        if (additionalChanged || value) {
            for (auto& flag : additionalChangedFlags)
                flag = value ? 1 : 0;
        }
        additionalChanged = value;
    }

    virtual bool SetParameterValue(std::uint32_t id, float value)
    {
        if (id < kNumChildParams) {
            RouteToChild(id, [&](auto& child, std::uint32_t local) { child.SetParameterValue(local, value); });
            return true;
        }
        const std::uint32_t k = id - kNumChildParams;
        if (k >= additionalParams.size())
            return true;
        ModuleParam& param = additionalParams[k];
        bool changed = additionalChangedFlags[k] != 0;
        if (!changed) {
            param.RefreshPlainForCompare();
            changed = ValueDiffers(value, param.plainValue);
        }
        MarkAdditional(k, changed);
        param.SetPlainValue(value);
        const float normalized = param.GetNormalizedValue();
        ForwardToTargets(k, normalized);
        return true;
    }

    // Called after the children have been shut down.
    virtual void OnShutdown() {}

    // Block size and rate for the children; a container that runs its
    // children at another rate overrides this.
    virtual ProcessingSetup GetProcessingSetup(float sampleRate, std::uint32_t blockSize)
    {
        return ProcessingSetup{blockSize, sampleRate};
    }

    // Appends additional parameters with cleared flags and empty target lists.
    virtual void AddParameters(std::vector<ModuleParam> parameters)
    {
        const std::size_t newSize = additionalParams.size() + parameters.size();
        additionalParams.reserve(newSize);
        for (auto& p : parameters)
            additionalParams.push_back(std::move(p));
        additionalChangedFlags.resize(newSize, 0);
        targets.resize(newSize);
    }

    void AddParameter(ModuleParam param)
    {
        std::vector<ModuleParam> one;
        one.push_back(std::move(param));
        AddParameters(std::move(one));
    }

    // Replaces the target list of additional parameter k.
    void SetTargets(std::uint32_t k, std::initializer_list<std::uint32_t> ids)
    {
        targets[k].clear();
        for (std::uint32_t t : ids)
            targets[k].push_back(t);
    }

    // Plain value of any id; 0 outside the range.
    float GetParameterValue(std::uint32_t id)
    {
        if (id < kNumChildParams) {
            float result = 0.0f;
            RouteToChild(id, [&](auto& child, std::uint32_t local) { result = child.GetParameterValue(local); });
            return result;
        }
        const std::uint32_t k = id - kNumChildParams;
        if (k >= additionalParams.size())
            return 0.0f;
        return additionalParams[k].GetPlainValue();
    }

    // The parameter record that holds an id, or nullptr outside the range.
    ModuleParam* FindParam(std::uint32_t id)
    {
        if (id < kNumChildParams) {
            ModuleParam* result = nullptr;
            RouteToChild(id, [&](auto& child, std::uint32_t local) { result = child.FindParam(local); });
            return result;
        }
        const std::uint32_t k = id - kNumChildParams;
        return k < additionalParams.size() ? &additionalParams[k] : nullptr;
    }

    // True when additional parameter k changed or the container was hard reset.
    bool IsAdditionalChanged(std::uint32_t k) const noexcept
    {
        return wasHardReset || additionalChangedFlags[k] != 0;
    }

    template <std::size_t I>
    ChildType<I>& GetChild() noexcept
    {
        return static_cast<detail::ChildSlot<I, ChildType<I>>&>(children_).module;
    }
    template <std::size_t I>
    const ChildType<I>& GetChild() const noexcept
    {
        return static_cast<const detail::ChildSlot<I, ChildType<I>>&>(children_).module;
    }

    // Calls f(child) for every child in index order.
    template <class F>
    void ForEachChild(F&& f)
    {
        ForEachChildImpl(f, std::make_index_sequence<kNumChildren>{});
    }

private:
    detail::ChildSet<typename detail::ReversedIndex<kNumChildren, std::make_index_sequence<kNumChildren>>::type,
                     Children...>
        children_;

public:
    // --- fields after the children, in this order ---
    std::vector<ModuleParam> additionalParams;
    std::vector<TargetList> targets;
    bool additionalChanged = false;
    std::vector<std::uint8_t> additionalChangedFlags;

protected:
    void AppendOwnName(ParamNameWriter& writer) const
    {
        if (!name.empty()) {
            writer.Append(name);
            writer.Append("_");
        }
    }

private:
    void MarkAdditional(std::uint32_t k, bool changed) noexcept
    {
        if (changed) {
            additionalChangedFlags[k] = 1;
            additionalChanged = true;
        } else {
            additionalChangedFlags[k] = 0;
        }
    }

    void ForwardToTargets(std::uint32_t k, float normalized)
    {
        // Indexed loop: a forwarded set never changes the lists, but stays
        // safe even if an override appends to them.
        for (std::size_t i = 0; i < targets[k].size(); ++i)
            SetParameterNormalized(targets[k][i], normalized);
    }

    template <class F, std::size_t... I>
    void ForEachChildImpl(F& f, std::index_sequence<I...>)
    {
        (f(GetChild<I>()), ...);
    }

    // Calls f(child, local id) for the child whose range holds id (< S).
    template <class F>
    void RouteToChild(std::uint32_t id, F&& f)
    {
        RouteToChildImpl(id, f, std::make_index_sequence<kNumChildren>{});
    }
    template <class F, std::size_t... I>
    void RouteToChildImpl(std::uint32_t id, F& f, std::index_sequence<I...>)
    {
        static_cast<void>(((id < kChildStarts[I + 1] ? (f(GetChild<I>(), id - kChildStarts[I]), true) : false) || ...));
    }
};

}  // namespace Korvane::dsp
