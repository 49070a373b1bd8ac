#pragma once
// A component placed by a reference position: it holds the position it
// currently follows (the active one), which whoever opens it next to another
// component reads or replaces.
#include "jucekorvanelib/DeclarativeUI/ReferencePosition.h"

namespace Korvane::JuceKorvaneLib {

class ReferencePositionHandler
{
public:
    virtual ~ReferencePositionHandler() = default;

    DeclarativeUI::ReferencePosition& GetReferencePositionData() { return mReferencePosition; }
    const DeclarativeUI::ReferencePosition& GetReferencePositionData() const { return mReferencePosition; }

protected:
    DeclarativeUI::ReferencePosition mReferencePosition;
};

}  // namespace Korvane::JuceKorvaneLib
