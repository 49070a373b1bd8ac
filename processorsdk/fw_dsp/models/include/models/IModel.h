// The model interface: the seam between modules that read and write
// instrument parameters as small values addressed by enumerators, and the
// engine containers that keep those parameters in their own stores.
#pragma once

namespace Korvane::staff::app::model {

// E: the enumeration of the addressed values (passed as an unsigned 16-bit
// number); V: the value type.
template <class E, class V>
class IModel {
public:
    virtual ~IModel() {}
    virtual void Set(E index, V value) = 0;
    virtual V Get(E index) = 0;
};

}  // namespace Korvane::staff::app::model
