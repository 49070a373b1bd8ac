#pragma once
// How full the unit's content storage is ("qv_hw_storage_view"): three
// gauges, each a bar and a label, for the samples (seconds at 48 kHz), the
// wavetables (their number) and the file about to be sent. The storage
// controller computes the figures on the command queue and reports them
// here on the message thread.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "hwstorage/StorageController.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::Quirvel {

class QuirvelHardwareStorageView : public JuceKorvaneLib::DeclarativeUI::SmartComponent,
                                   public Hardware::StorageController::IListener
{
public:
    static constexpr int kSamples = 0;
    static constexpr int kWavetables = 1;
    static constexpr int kTemporary = 2;
    static constexpr double kSampleRate = 48000.0;
    static constexpr const char* kLabelSuffixes[3] = {" Samples Label", " Wavetables Label", " Temporary Label"};
    static constexpr const char* kBarSuffixes[3] = {" Samples Bar", " Wavetables Bar", " Temporary Bar"};

    // Non-blocking: false while the link's state is being changed.
    using IsSynchronised = std::function<bool()>;

    // What "RecomputeData" asks for each kind; the storage controller's
    // computation unless given.
    using Recompute = std::function<void(Hardware::ContentKind)>;

    // Registers itself as a listener of `storage` (which must outlive it),
    // when there is one.
    QuirvelHardwareStorageView(const std::string& name, Hardware::StorageController* storage,
                               IsSynchronised synchronised, Recompute recompute = {});
    ~QuirvelHardwareStorageView() override;

    // "Samples (10.0 s)" and "Wavetables (3)".
    static std::string SampleAmountText(const std::string& label, uint64_t bytes);
    static std::string CountText(const std::string& label, uint64_t count);

    // Both kinds computed again, when the children are bound and the unit is
    // synchronised.
    void RecomputeData();
    // Gauge 2 previews what the local file would take on the unit.
    void SetTemporarySource(const Hardware::LocalPath& path);
    void ResetTemporarySource();

    JuceKorvaneLib::DeclarativeUI::SmartComponent* GetLabel(int gauge) const { return mLabels.at(gauge); }
    JuceKorvaneLib::DeclarativeUI::SmartComponent* GetBar(int gauge) const { return mBars.at(gauge); }
    bool AreChildrenLoaded() const { return mChildrenLoaded; }

    void UpdateAfterChildrenLoading() override;
    bool RegisterSlotImpl(const std::string& name) override;

    // ---- StorageController::IListener ----
    void OnBeginRecompute(Hardware::ContentKind kind) override;
    void OnEndRecompute(Hardware::ContentKind kind, uint64_t totalSize, uint64_t usedSize, uint64_t count) override;
    void OnRecomputeFailed(Hardware::ContentKind kind, uint64_t totalSize) override;

private:
    int HeightOf(double fraction) const;
    void SetGauge(int gauge, int height, const std::string& text);

    Hardware::StorageController* mStorage;
    IsSynchronised mSynchronised;
    Recompute mRecompute;
    std::array<JuceKorvaneLib::DeclarativeUI::SmartComponent*, 3> mLabels{};
    std::array<JuceKorvaneLib::DeclarativeUI::SmartComponent*, 3> mBars{};
    std::array<std::string, 3> mDeclaredTexts;
    bool mChildrenLoaded = false;
    uint64_t mLastTotal = 0;
};

} // namespace Korvane::Quirvel
