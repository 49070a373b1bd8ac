#pragma once
// The musical time rulers: the time ruler's zoom and scroll over a grid of
// steps grouped in bars and beats (labels 1, 1.2, 1.2.3), with ticks and
// labels on the subdivisions that the width leaves room for.
// SyncedTimeRulerControlled takes its steps per bar from a discrete
// parameter of seven values; SyncableTimeRuler switches between the grid
// and the plain time axis with the first of its parameters.
#include <array>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/widgets/rulers/TimeRuler.h"

namespace Korvane::JuceKorvaneLib {

class SyncedTimeRuler : public TimeRuler
{
public:
    // Steps per bar, in the order of the controlled ruler's parameter values.
    static constexpr std::array<int, 7> kResolutions{32, 24, 16, 12, 8, 6, 4};
    static bool IsResolution(int r);

    // Element "syncedtimeruler": the plain, the controlled or the syncable
    // ruler, as the attributes say; description errors throw CException.
    static TimeRuler* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);

    SyncedTimeRuler(const std::string& name, int rulerHeight, float defaultZoom, int resolution, int length);
    ~SyncedTimeRuler() override;

    void PaintContent(juce::Graphics& g) override;
    void UpdateChildrenBounds() override;

    void ComputeLabelLevels();
    void ComputeTickLevels();
    // Level 0 (bar) to 4 (finest) of step i at r steps per bar; r must be
    // one of the table's.
    static int StepLevel(int i, int r);
    std::string StepLabel(int i) const;
    static std::string StepLabel(int i, int r);

    int mResolution = 32;
    int mLength = 0;
    std::array<bool, 5> mLabelLevels{};
    std::array<bool, 5> mTickLevels{};

protected:
    void PaintSynced(juce::Graphics& g);

private:
    // The widths of "XX.X" and "X.X.X" in the text font.
    std::pair<int, int> SampleWidths() const;
};

class SyncableTimeRuler : public SyncedTimeRuler, public DeclarativeUI::IViewControlled
{
public:
    SyncableTimeRuler(const std::string& name, int rulerHeight, float defaultZoom, int resolution, int length,
                      DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<int>& ids);
    ~SyncableTimeRuler() override;

    void PaintContent(juce::Graphics& g) override;
    void UpdateViewFromModel(int paramId) override;

    std::vector<int> mParamIds;
    bool mSynced = false;
};

class SyncedTimeRulerControlled : public SyncedTimeRuler, public DeclarativeUI::IViewControlled
{
public:
    SyncedTimeRulerControlled(const std::string& name, int rulerHeight, float defaultZoom, int length,
                              DeclarativeUI::IParameterControllerGenerator* generator, int id);
    ~SyncedTimeRulerControlled() override;

    void UpdateViewFromModel(int paramId) override;

private:
    int mParamId = -1;
};

}  // namespace Korvane::JuceKorvaneLib
