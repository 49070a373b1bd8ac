#pragma once
// The samples manager of a slot, reduced to what the sound store needs until
// the slot's sample handling is built: the product whose samples it lists and
// the folder of the store pack being auditioned (empty: the product's own
// samples).
#include <cstdint>
#include <filesystem>

namespace Korvane::WrapperLib {

class SamplesManager
{
public:
    explicit SamplesManager(uint32_t productId) : mProductId(productId) {}
    uint32_t GetProductId() const { return mProductId; }
    void SetPackSamplesFolder(const std::filesystem::path& folder) { mPackSamplesFolder = folder; }
    const std::filesystem::path& GetPackSamplesFolder() const { return mPackSamplesFolder; }

private:
    uint32_t mProductId;
    std::filesystem::path mPackSamplesFolder;
};

} // namespace Korvane::WrapperLib
