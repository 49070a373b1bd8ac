/*
 * Creates the editor element from its XML node and keeps its points and one data parameter in
 * step, in both directions. Edits go out through StoreFunction, which encodes the points; a change
 * of the parameter comes in through UpdateFromParameter, which decodes the record and rebuilds
 * them. Both paths share the updating flag: while a rebuild has it raised, StoreFunction returns
 * at once, so half-built points are not written back.
 */
#include "jucekorvanelib/widgets/functions/ParamDataFunctionEditor.h"

#include <memory>

#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "basictools/CException.h"
#include "basictools/Log.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::IParameterController;
using DeclarativeUI::SShared;

DeclarativeUI::SmartComponent* ParamDataFunctionEditor::Create(const XmlNode* node, const std::string& title,
                                                               SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    FunctionEditorAttributes attributes;
    attributes.Read(node, style, shared);
    // StoreFunction writes at most kMaxPoints points: of 80, the last 8 would be missing from a
    // 72-point record.
    if (attributes.pointsLimit > FunctionData::kMaxPoints)
        throw CException(title + ": points-limit " + std::to_string(attributes.pointsLimit) +
                             " above the record's " + std::to_string(FunctionData::kMaxPoints) + " points",
                         kSource, __LINE__);
    DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, title, shared);
    params.generator = shared.mControllerGenerator;
    DeclarativeUI::ParamList list(std::move(params));
    list.generator = shared.mControllerGenerator;
    // Held by a unique_ptr so that a throw from the size check below frees the editor; release
    // then hands it to the caller.
    auto editor = std::make_unique<ParamDataFunctionEditor>(title, list, attributes, node, &shared);
    // An editor without this binding is accepted; storing and rebuilding then return early.
    if (IParameterController* data = editor->ControllerOf(kFunctionData)) {
        if (!data->IsData() || data->GetDataSize() < static_cast<int32_t>(FunctionData::kRecordSize))
            throw CException(title + ": function-data must be a data parameter of at least " +
                                 std::to_string(FunctionData::kRecordSize) + " bytes",
                             kSource, __LINE__);
    }
    return editor.release();
}

ParamDataFunctionEditor::ParamDataFunctionEditor(const std::string& name, const DeclarativeUI::ParamList& list,
                                                 const FunctionEditorAttributes& attributes, const XmlNode* node,
                                                 SShared* shared)
    : FunctionEditor(name, list, attributes, node, shared)
{
}

void ParamDataFunctionEditor::StoreFunction()
{
    if (IsUpdatingFromParameter())
        return;
    IParameterController* data = ControllerOf(kFunctionData);
    if (data == nullptr)
        return;
    const FunctionPoints& points = GetPoints();
    mRecord = FunctionData{};
    for (auto& t : mRecord.points)
        t = {0.0f, 0.0f, 0.0f};
    // Points past the capacity are dropped; entries past the count keep the zeros set above.
    mRecord.count = static_cast<uint32_t>(std::min<std::size_t>(points.size(), FunctionData::kMaxPoints));
    for (uint32_t i = 0; i < mRecord.count; ++i)
        mRecord.points[i] = {points[i].nx, points[i].ny, points[i].curve};
    // A negative size becomes 0 here, since the cast to size_t would turn -1 into a huge length.
    const int32_t size = std::max<int32_t>(data->GetDataSize(), 0);
    const std::vector<uint8_t> bytes = mRecord.Encode(static_cast<std::size_t>(size));
    SetParamData(IdOf(kFunctionData), DeclarativeUI::DataView{bytes.data(), size}, false);
}

void ParamDataFunctionEditor::UpdateFromParameter(int paramId)
{
    // The id -1 goes to the base class even if IdOf returns -1 too, so it can't start a rebuild.
    if (paramId == -1 || paramId != IdOf(kFunctionData)) {
        FunctionEditor::UpdateFromParameter(paramId);
        return;
    }
    RebuildFromParameter();
}

void ParamDataFunctionEditor::RebuildFromParameter()
{
    IParameterController* data = ControllerOf(kFunctionData);
    if (data == nullptr)
        return;
    const DeclarativeUI::DataView view = data->GetData();
    std::string why;
    const std::optional<FunctionData> record =
        FunctionData::Decode(view.data, view.size > 0 ? static_cast<std::size_t>(view.size) : 0, &why);
    // Decoding comes before any change, so a refused record leaves points, selection and mRecord
    // as they were.
    if (!record) {
        ++mRefused;
        KLOG("gui", kLogWarning, "[FunctionEditor] ", GetName(), ": function record refused, ", why,
             "; the function shown is kept");
        return;
    }
    SetUpdatingFromParameter(true);
    ResetFunction(false);
    ClearSelection();
    mRecord = *record;
    if (mRecord.count > 0) {
        std::vector<std::array<float, 3>> triplets;
        for (uint32_t i = 0; i < mRecord.count; ++i)
            triplets.push_back({mRecord.points[i].nx, mRecord.points[i].ny, mRecord.points[i].curve});
        for (const PointAndSegment& pair : GetPoints().BuildFromData(triplets, this, this))
            AdoptPair(pair);
        RecolourPoints();
        MarkPolylineDirty();
    } else {
        // For a record with no points, what this reset leaves in the list is written back to the
        // parameter. The flag has to drop for that, or StoreFunction would return at once; it goes
        // up again for the marker reads below.
        ResetFunction(true);
        SetUpdatingFromParameter(false);
        StoreFunction();
        SetUpdatingFromParameter(true);
    }
    GetPoints().RefreshLoopSegments();
    ReadMarkerParameter(kSustainPoint);
    ReadMarkerParameter(kLoopStartPoint);
    MarkPolylineDirty();
    SetUpdatingFromParameter(false);
}

}  // namespace Korvane::JuceKorvaneLib
