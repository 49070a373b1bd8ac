#pragma once
// A switch matrix: "matrixline" is one row of up to 24 on/off cells bound to
// a parameter whose value is the row's bit mask (cell i on when bit i is
// set; a click toggles it), a second mask saying which columns exist;
// "matrixhighlight" holds such rows, draws their grid and highlights the
// column and row under the mouse, which the rows report to it.
#include <cstdint>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {

struct MatrixLineAttributes;

class MatrixLine : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    static constexpr int kMaxColumns = 24;

    static MatrixLine* Create(const XmlNode* node, const std::string& name,
                              DeclarativeUI::IMidiAssignmentManager* midiManager, DeclarativeUI::SShared& shared);
    // The low `columns` bits of the mask (at most 24).
    static uint32_t ReduceMask(int64_t mask, int columns);

    MatrixLine(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int paramId,
               const MatrixLineAttributes& attributes);
    ~MatrixLine() override;

    // The cell a mouse x falls in; -1 for a column the mask leaves out.
    int ColumnAt(float x) const;
    int CellX(int column) const { return static_cast<int>(mStep * static_cast<float>(column)); }
    uint32_t GetValueMask();
    uint32_t GetColumnMask() const { return mColumnMask; }
    int GetColumns() const { return mColumns; }
    float GetStep() const { return mStep; }
    bool ReportsToParent() const { return mMouseToParent; }

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateChildrenBounds() override;
    void UpdateViewFromModel(int paramId) override;

private:
    bool Blocked() const;
    void Measure();

    int mParamId = -1;
    uint32_t mColumnMask = 0;
    int mColumns = kMaxColumns;
    int mCell = 0;
    int mHalf = 0;
    float mStep = 0.0f;
    bool mMouseToParent = true;
};

// A row's look and columns, read from its element or its "predefined-style"
// ("nb-column" from the element alone).
struct MatrixLineAttributes
{
    std::string onImage;
    std::string offImage;
    int columns = MatrixLine::kMaxColumns;
    uint32_t mask = 0;
    bool mouseToParent = true;
};

class MatrixHighlight : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    static MatrixHighlight* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);
    MatrixHighlight(const std::string& name, int columns, juce::Colour highlight, juce::Colour grid);

    int GetHoveredColumn() const { return mHoveredColumn; }
    int GetHoveredRowY() const { return mHoveredRowY; }
    bool IsInside() const { return mInside; }
    const std::vector<int>& GetColumnXs() const { return mColumnX; }

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateChildrenBounds() override;
    void onSmartComponentMouseMove(DeclarativeUI::SmartComponent* row, const juce::MouseEvent& e) override;

private:
    int mColumns = 0;
    int mRows = 0;
    std::vector<int> mColumnX;
    std::vector<int> mRowY;
    int mCell = 0;
    int mHalf = 0;
    float mStep = 0.0f;
    int mHoveredColumn = -1;
    int mHoveredRowY = -1;
    bool mInside = false;
    int mReferenceHeight = 0;
    juce::Colour mHighlight;
    juce::Colour mGrid;
};

}  // namespace Korvane::JuceKorvaneLib
