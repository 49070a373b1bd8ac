#pragma once
// The "paramdata-functioneditor" element: the function editor whose function
// lives in the data parameter bound as "function-data", as one FunctionData
// record. Every edit writes the whole record; every change of the parameter
// (preset, undo, automation, another view) rebuilds the points from it. A
// record that is not a valid FunctionData (a count above 72, or fewer bytes
// than its count needs) is refused and logged, and the function shown stays.
#include <string>

#include "jucekorvanelib/widgets/functions/FunctionData.h"
#include "jucekorvanelib/widgets/functions/FunctionEditor.h"

namespace Korvane::JuceKorvaneLib {

class ParamDataFunctionEditor : public FunctionEditor
{
public:
    // Throws CException for a configuration error of the element (a
    // "points-limit" above 72, a "function-data" parameter smaller than the
    // record, the editor's own errors).
    static DeclarativeUI::SmartComponent* Create(const XmlNode* node, const std::string& title,
                                                 DeclarativeUI::SShared& shared);

    ParamDataFunctionEditor(const std::string& name, const DeclarativeUI::ParamList& list,
                            const FunctionEditorAttributes& attributes, const XmlNode* node,
                            DeclarativeUI::SShared* shared);

    void StoreFunction();
    void OnFunctionChanged() override { StoreFunction(); }
    void UpdateFromParameter(int paramId) override;

    const FunctionData& GetRecord() const { return mRecord; }
    // How many records were refused since construction.
    int GetRefusedRecordCount() const { return mRefused; }

private:
    void RebuildFromParameter();

    FunctionData mRecord;
    int mRefused = 0;
};

}  // namespace Korvane::JuceKorvaneLib
