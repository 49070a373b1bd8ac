#pragma once
// Texts of the controller frame that the editor compares with what it shows.
namespace Korvane::WrapperLib {

// The title of the popup that refuses the host's sample rate; a popup on show
// with this title is dismissed when processing is set up again.
inline constexpr char kUnsupportedSampleRateTitle[] = "Unsupported Sample Rate";

} // namespace Korvane::WrapperLib
