// The package reader: description parsing, zip and folder packages, the
// checks of what a package carries, and the refusal of untrusted, altered
// and hostile packages.
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "PackageTestSupport.h"
#include "fwupdate/Package.h"

namespace fs = std::filesystem;

namespace Korvane::FwUpdate {
namespace {

using Testing::LogCapture;
using Testing::ScratchFolder;
using Testing::TestKeyPair;
using Testing::TestPackage;
using Testing::ZipWriter;

// Works on the text alone, so the description tests need neither a package on disk nor a key.
Result Parse(int32_t unit, const std::string& json, PackageInfo& package)
{
    return ParsePackageDescription(unit, json, package);
}

TEST(PackageDescription, MethodsOfImages)
{
    struct Case
    {
        // Both texts are whole JSON members, pasted into the description as they stand; an empty
        // one leaves the member out.
        std::string topLevel;
        std::string imageMethod;
        UpdateMethod package;
        UpdateMethod image;
    };
    // Without a method the package uses DFU, and "bulk" means the same as "cobwire". Names are
    // compared by case, so "DFU" is unknown for a package. An image's own "dfu" overrides the
    // package's method, but an image name that is not recognised, "Dfu", falls back to it.
    const Case cases[] = {
        {"", "", kMethodDfu, kMethodDfu},
        {R"("method":"bulk")", "", kMethodCobwire, kMethodCobwire},
        {R"("method":"cobwire")", "", kMethodCobwire, kMethodCobwire},
        {R"("method":"rkupdate")", "", kMethodRkUpdate, kMethodRkUpdate},
        {R"("method":"DFU")", "", kMethodUnknown, kMethodUnknown},
        {R"("method":"rkupdate")", R"("method":"dfu")", kMethodRkUpdate, kMethodDfu},
        {R"("method":"bulk")", R"("method":"Dfu")", kMethodCobwire, kMethodCobwire},
    };
    for (const Case& c : cases)
    {
        PackageInfo package;
        // The sixth case, for example, becomes
        // {"method":"rkupdate","images":[{"file_name":"a.bin","method":"dfu"}]}.
        const std::string json = "{" + c.topLevel + (c.topLevel.empty() ? "" : ",") + R"("images":[{"file_name":"a.bin")" +
                                 (c.imageMethod.empty() ? "" : "," + c.imageMethod) + "}]}";
        ASSERT_EQ(Parse(1537, json, package).code, kSuccess) << json;
        EXPECT_EQ(package.method, c.package) << json;
        ASSERT_EQ(package.images.size(), 1u);
        EXPECT_EQ(package.images[0].method, c.image) << json;
    }
}

TEST(PackageDescription, ImagesAreSortedDroppedAndKeepTheirAttributes)
{
    PackageInfo package;
    // Five images go in and three are kept: a negative image_num drops one, and a missing
    // file_name drops another.
    ASSERT_EQ(Parse(1537, R"({"version_number":"5.0.8","images":[
        {"image_num":3,"file_name":"three.bin","kind":"FW","offset":4096},
        {"image_num":1,"file_name":"one.bin","kind":"OSv2","hash":"first","hash":"second"},
        {"file_name":"default.bin","kind":"XX","sha256":"ab"},
        {"image_num":-1,"file_name":"dropped.bin"},
        {"image_num":2}]})",
                    package)
                  .code,
              kSuccess);
    EXPECT_EQ(package.version, "5.0.8");
    ASSERT_EQ(package.images.size(), 3u);
    // Listed first but numbered 3, so it comes last after sorting.
    EXPECT_EQ(package.images[2].fileName, "three.bin");
    EXPECT_EQ(package.images[2].offset, 4096);
    EXPECT_EQ(package.images[2].kind, kKindFW);
    // Both remaining images have number 1: one.bin states it and default.bin gets it by default.
    // Their order among themselves is left open, so the loop below finds them by name.
    EXPECT_EQ(package.images[0].imageNumber, 1);
    EXPECT_EQ(package.images[1].imageNumber, 1);
    for (const ImageInfo& image : package.images)
    {
        // The number and the file name have fields of their own and are taken out of the
        // attributes; other members, such as the digest, stay there.
        EXPECT_EQ(image.attributes.count("image_num"), 0u);
        EXPECT_EQ(image.attributes.count("file_name"), 0u);
        if (image.fileName == "one.bin")
        {
            // The description gives "hash" twice, and the first value is the one returned.
            EXPECT_EQ(image.Attribute("hash"), "first");
            EXPECT_EQ(image.kind, kKindOSv2);
        }
        if (image.fileName == "default.bin")
        {
            // An unknown kind is no error: the field becomes kKindNone, while the text "XX" stays
            // readable as an attribute.
            EXPECT_EQ(image.kind, kKindNone);
            EXPECT_EQ(image.Attribute("sha256"), "ab");
            EXPECT_EQ(image.Attribute("kind"), "XX");
        }
    }
}

TEST(PackageDescription, ProductIdsSelectTheImages)
{
    struct Case
    {
        // The product id of the connected device, which decides which images are kept.
        int32_t unit;
        std::string json;
        int32_t code;
        size_t images;
        std::string logLine;
    };
    // 0x601 is 1537 and 0x602 is 1538. An image with productid -1 suits device 1537 without more,
    // but device 1538 only when the package itself names 0x602. An image without a productid is
    // kept for either. "0X601" reads as 0 and matches no device here, while "12abc" reads as 12.
    // When no image is left, for whatever reason, the description is refused.
    const Case cases[] = {
        {1537, R"({"images":[{"file_name":"a","productid":-1}]})", kSuccess, 1, ""},
        {1538, R"({"images":[{"file_name":"a","productid":-1}]})", kInvalidDescription, 0,
         "Invalid info.json in firmware package. Image productid unknown."},
        {1537, R"({"images":[{"file_name":"a","productid":"0x601"},{"file_name":"b","productid":1537},
                             {"file_name":"c","productid":1538}]})",
         kSuccess, 2, ""},
        {1538, R"({"productid":"0x602","images":[{"file_name":"a","productid":-1},{"file_name":"b"}]})", kSuccess, 2,
         ""},
        {1537, R"({"images":[{"file_name":"a","productid":"0X601"}]})", kInvalidDescription, 0,
         "There is not images that match the device PID in the FW file."},
        {12, R"({"images":[{"file_name":"a","productid":"12abc"}]})", kSuccess, 1, ""},
        {1537, R"({"images":[{"image_num":-1,"file_name":"a"},{"image_num":2}]})", kInvalidDescription, 0,
         "There is not images that match the device PID in the FW file."},
        {1537, R"({"images":[{"file_name":"a",}]})", kInvalidDescription, 0, "Invalid JSON: "},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        PackageInfo package;
        EXPECT_EQ(Parse(c.unit, c.json, package).code, c.code) << c.json;
        EXPECT_EQ(package.images.size(), c.images) << c.json;
        if (!c.logLine.empty())
        {
            EXPECT_TRUE(log.Contains(c.logLine)) << c.json;
        }
    }
}

TEST(PackageDescription, ProductIdTexts)
{
    EXPECT_EQ(ParseProductId("0x601"), 1537);
    // Text without the prefix 0x is read as decimal.
    EXPECT_EQ(ParseProductId("1537"), 1537);
    // Only a lower-case 0x starts a hexadecimal number. Here the decimal reading stops at the X
    // and leaves 0.
    EXPECT_EQ(ParseProductId("0X601"), 0);
    EXPECT_EQ(ParseProductId("12abc"), 12);
    EXPECT_EQ(ParseProductId("-1"), -1);
    // Text with no leading number and numbers beyond 32 bits throw. Callers have to expect this;
    // LoadPackage turns it into kGenericReadError, as the "bad-pid" package below shows.
    EXPECT_THROW(ParseProductId("abc"), std::invalid_argument);
    EXPECT_THROW(ParseProductId("99999999999"), std::out_of_range);
}

// GoogleTest builds this fixture anew for each test, so the key, the folder and the package are
// not shared between tests. Tests that need a faulty package change a copy of `good`, whose
// description already holds the right digests, so that one fault at a time is tested.
class PackageFiles : public ::testing::Test
{
protected:
    TestKeyPair key;
    ScratchFolder scratch;
    // The second image lies in a subfolder, so extraction and path checks also meet a name with a
    // slash.
    TestPackage good = TestPackage::WithImages({{"fw.bin", std::string(5000, 'x')}, {"dsp/dsp.bin", "dsp image"}});

    // Loads for device 1537. The trust is passed on each call because the outcome depends on which
    // keys are configured.
    Result Load(const fs::path& path, PackageInfo& package, const PackageTrust& trust)
    {
        return LoadPackage(1537, package, path.string(), trust);
    }
};

TEST_F(PackageFiles, SignedZipAndFolderPackagesRead)
{
    good.WriteZip(scratch / "p.zip", key);
    good.WriteFolder(scratch / "folder", key);
    for (const auto& [path, isFolder] : {std::pair{scratch / "p.zip", false}, std::pair{scratch / "folder", true}})
    {
        PackageInfo package;
        ASSERT_EQ(Load(path, package, key.Trust()).code, kSuccess) << path;
        EXPECT_EQ(package.isFolder, isFolder);
        ASSERT_EQ(package.images.size(), 2u);
        // The names are joined to the folder the loader reports, which must therefore hold for
        // both forms of package, including dsp/dsp.bin.
        for (const ImageInfo& image : package.images)
            EXPECT_TRUE(fs::exists(package.folder / image.fileName)) << image.fileName;
        if (isFolder)
            EXPECT_EQ(package.folder, path);
        else
        {
            // A zip is extracted into a folder of its own directly under the system's temporary
            // folder.
            EXPECT_EQ(package.folder.parent_path(), fs::temp_directory_path());
            EXPECT_EQ(package.folder.filename().string().size(), 19u);
            // After a successful load the extraction belongs to the caller, who has to remove it.
            // A folder package must not be removed this way, because package.folder is then the
            // user's own folder.
            fs::remove_all(package.folder);
        }
    }
}

TEST_F(PackageFiles, ReadingFailuresGiveTheirCodes)
{
    good.WriteFolder(scratch / "no-info", key);
    fs::remove(scratch / "no-info" / "info.json");
    TestPackage missing = good;
    // The signed description still names fw.bin, so the signature holds and only the file is
    // lacking.
    missing.files.erase("fw.bin");
    missing.WriteFolder(scratch / "missing", key);
    TestPackage noImages;
    noImages.description = R"({"version_number":"1"})";
    noImages.WriteFolder(scratch / "no-images", key);
    // Both files are present and properly signed, but under sub/. The description counts only at
    // the top level of the archive.
    ZipWriter nested;
    nested.Add("sub/info.json", good.description);
    nested.Add("sub/info.json.sig", key.Sign(good.description));
    nested.Write(scratch / "nested.zip");
    // The product id cannot be read as a number, so parsing throws after the signature has been
    // accepted.
    TestPackage badPid = TestPackage::WithImages({{"a.bin", "a"}}, "", R"("productid":"abc")");
    badPid.WriteFolder(scratch / "bad-pid", key);
    std::ofstream(scratch / "garbage.zip") << "not a zip";
    // Cut inside the data of its last image: the archive's table is lost.
    good.WriteZip(scratch / "cut.zip", key);
    fs::resize_file(scratch / "cut.zip", fs::file_size(scratch / "cut.zip") - 3000);

    struct Case
    {
        std::string name;
        int32_t code;
        std::string logLine;
    };
    // The two broken archives fail at different steps: garbage.zip already at the description,
    // cut.zip only at the extraction, so their codes differ.
    const Case cases[] = {
        {"absent", kPackagePathNotFound, "Firmware file/directory not found: "},
        {"no-info", kDescriptionNotFound, "info.json not found in directory: "},
        {"missing", kMalformedPackage, "Missing update image file: fw.bin"},
        {"no-images", kGenericReadError, "Package reading, exception occurred: No such node (images)"},
        {"nested.zip", kInvalidPackage, "Cannot read package header."},
        {"bad-pid", kGenericReadError, "Package reading, exception occurred: "},
        {"garbage.zip", kInvalidPackage, "Cannot read package header."},
        {"cut.zip", kGenericReadError, "Package reading, exception occurred: the package cannot be extracted: "},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        PackageInfo package;
        EXPECT_EQ(Load(scratch / c.name, package, key.Trust()).code, c.code) << c.name;
        EXPECT_TRUE(log.Contains(c.logLine)) << c.name;
        // A path that was left empty does not exist either, so this also holds for failures that
        // came before any extraction folder was chosen.
        if (!package.isFolder)
        {
            EXPECT_FALSE(fs::exists(package.folder)) << c.name << ": a package not read leaves no extraction";
        }
    }
    EXPECT_TRUE(fs::exists(scratch / "missing" / "dsp" / "dsp.bin")) << "a folder package is left in place";
}

// Every way of slipping something past the signature or out of the package
// folder, as a zip and (where a folder can hold it) as a folder.
TEST_F(PackageFiles, UntrustedAndHostilePackagesAreRefused)
{
    TestKeyPair other;
    struct Case
    {
        std::string name;
        // Writes the hostile package to the paths given. A case may write only one of the two
        // forms, and the loop below looks at what exists.
        std::function<void(const fs::path& zip, const fs::path& folder)> make;
        int32_t code;
        // Set when the folder form is to be tested besides the zip.
        bool folderToo;
    };
    const fs::path outside = scratch / "outside.bin";
    // The cases below that point at this file declare the digest of the same text, "secret". The
    // digest check would therefore pass, and the refusal has to come from where the image lies.
    std::ofstream(outside) << "secret";
    const Case cases[] = {
        {"unsigned",
         [&](const fs::path& zip, const fs::path& folder) {
             // The zip is put together entry by entry to leave the signature out, while the folder
             // is written signed and then loses its signature file.
             ZipWriter z;
             z.Add("info.json", good.description);
             for (const auto& [n, content] : good.files)
                 z.Add(n, content);
             z.Write(zip);
             good.WriteFolder(folder, key);
             fs::remove(folder / "info.json.sig");
         },
         kInvalidPackage, true},
        {"another key",
         [&](const fs::path& zip, const fs::path& folder) {
             good.WriteZip(zip, other);
             good.WriteFolder(folder, other);
         },
         kInvalidPackage, true},
        {"description altered after signing",
         [&](const fs::path& zip, const fs::path& folder) {
             TestPackage p = good;
             // The signature is fixed to the original text before the description changes. The
             // member is inserted right after the opening brace, so the text stays valid JSON, and
             // only the signature can give the change away.
             p.signature = key.Sign(good.description);
             p.description.insert(1, R"("method":"bulk",)");
             p.WriteZip(zip, key);
             p.WriteFolder(folder, key);
         },
         kInvalidPackage, true},
        {"truncated signature",
         [&](const fs::path& zip, const fs::path& folder) {
             TestPackage p = good;
             p.signature = key.Sign(good.description).substr(0, 63);
             p.WriteZip(zip, key);
             p.WriteFolder(folder, key);
         },
         kInvalidPackage, true},
        {"image altered after signing",
         [&](const fs::path& zip, const fs::path& folder) {
             TestPackage p = good;
             // The description and its signature are untouched, so the digest finds the change.
             // This is why the code is kMalformedPackage and not kInvalidPackage.
             p.files["fw.bin"][100] = 'y';
             p.WriteZip(zip, key);
             p.WriteFolder(folder, key);
         },
         kMalformedPackage, true},
        {"image name with ../",
         [&](const fs::path& zip, const fs::path& folder) {
             // For the folder form, case5/../outside.bin is the existing file in the scratch
             // folder, with the declared content. A check for existence and digest alone would
             // accept it.
             TestPackage p = TestPackage::WithImages({{"../outside.bin", "secret"}});
             p.files.clear();
             p.WriteZip(zip, key);
             p.WriteFolder(folder, key);
         },
         kMalformedPackage, true},
        {"absolute image name",
         [&](const fs::path& zip, const fs::path& folder) {
             TestPackage p = TestPackage::WithImages({{outside.string(), "secret"}});
             p.files.clear();
             p.WriteZip(zip, key);
             p.WriteFolder(folder, key);
         },
         kMalformedPackage, true},
        {"image linked out of the folder",
         [&](const fs::path&, const fs::path& folder) {
             TestPackage p = TestPackage::WithImages({{"fw.bin", "secret"}});
             p.files.clear();
             p.WriteFolder(folder, key);
             // The name fw.bin is harmless and the content behind the link has the right digest;
             // the image is refused because the link leads out of the folder.
             fs::create_symlink(outside, folder / "fw.bin");
         },
         kMalformedPackage, false},
        {"zip entry with ..",
         [&](const fs::path& zip, const fs::path&) {
             // The package itself is complete and validly signed. The added entry is not named in
             // the description, so the signature says nothing about it, and the entry names need a
             // check of their own.
             ZipWriter z = good.Zip(key);
             z.Add("dsp/../../escaped.bin", "x");
             z.Write(zip);
         },
         kInvalidPackage, false},
        {"absolute zip entry",
         [&](const fs::path& zip, const fs::path&) {
             ZipWriter z = good.Zip(key);
             z.Add((scratch / "escaped.bin").string(), "x");
             z.Write(zip);
         },
         kInvalidPackage, false},
        {"zip entry that is a link",
         [&](const fs::path& zip, const fs::path&) {
             ZipWriter z = good.Zip(key);
             // In the mode 0120777 the part 0120000 marks a symbolic link, and the entry's content
             // is the link's target.
             z.Add("link.bin", outside.string(), 0120777);
             z.Write(zip);
         },
         kInvalidPackage, false},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        const fs::path zip = scratch / ("case" + std::to_string(n) + ".zip");
        // The number goes up only here, so the zip and the folder of a case share it.
        const fs::path folder = scratch / ("case" + std::to_string(n++));
        c.make(zip, folder);
        std::vector<fs::path> paths;
        if (fs::exists(zip))
            paths.push_back(zip);
        if (c.folderToo)
            paths.push_back(folder);
        // The link case writes no zip, so its folder is tested even though folderToo is not set.
        if (!fs::exists(zip))
            paths.push_back(folder);
        for (const fs::path& path : paths)
        {
            PackageInfo package;
            EXPECT_EQ(Load(path, package, key.Trust()).code, c.code) << c.name << ": " << path;
            // With this code a zip must have been refused before extraction. Other codes are left
            // out, since an image's digest may be checked on the extracted file.
            if (c.code == kInvalidPackage && path.extension() == ".zip")
            {
                EXPECT_FALSE(fs::exists(package.folder)) << c.name << ": nothing is extracted";
            }
            // Removing a path that does not exist does nothing, so this is also right after a
            // refusal that extracted nothing.
            if (!package.isFolder)
                fs::remove_all(package.folder);
        }
        EXPECT_FALSE(fs::exists(scratch / "escaped.bin")) << c.name;
        EXPECT_FALSE(fs::exists(fs::path("/escaped.bin")));
    }
    // The file outside still has its content, so no case wrote to it through a name or a link.
    std::ifstream in(outside);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "secret");
}

// A package in the maker's form (no signature, no digests) installs, with a
// warning for each check it skips; what a package carries is checked (a
// signature file, an image digest); a configured key makes a signature and
// the images' digests a must. Each case as a zip and as a folder.
TEST_F(PackageFiles, WhatAPackageCarriesIsChecked)
{
    TestKeyPair other;
    const std::vector<std::pair<std::string, std::string>> images{{"fw.bin", std::string(5000, 'x')},
                                                                  {"dsp/dsp.bin", "dsp image"}};
    const TestPackage plain = TestPackage::Plain(images);
    TestPackage unsignedWithDigests = TestPackage::WithImages(images);
    // Only the signature is dropped; the description keeps its digests.
    unsignedWithDigests.sign = false;
    TestPackage wrongDigest = unsignedWithDigests;
    // The byte is changed after the digests were computed, so the declared digest of fw.bin no
    // longer fits.
    wrongDigest.files["fw.bin"][10] = 'y';
    TestPackage signedWithoutDigests = TestPackage::WithImages(images, "", "", false);
    const std::string unsignedLine = "Firmware package not verified by a trusted key, installed unverified: ";
    const std::string undigestedLine = "Update image without digest, installed unchecked: fw.bin";
    struct Case
    {
        std::string name;
        // The cases refer to the packages and keys above instead of copying them, so these must be
        // declared before the table and outlive it.
        const TestPackage& package;
        const TestKeyPair& signer;
        bool keyConfigured;
        int32_t code;
        std::vector<std::string> lines;   // logged
        std::vector<std::string> absent;  // not logged
    };
    // Without a key, lacking checks only give warnings, but a digest that is present must still
    // match. The mismatch case also shows that the line about an unverified package comes only
    // once the images have passed. With a key, a missing signature and a missing digest are both
    // errors, with different codes: kInvalidPackage for the signature, kMalformedPackage for the
    // digest.
    const Case cases[] = {
        {"the maker's form", plain, key, false, kSuccess, {unsignedLine, undigestedLine}, {}},
        {"digests, no signature", unsignedWithDigests, key, false, kSuccess, {unsignedLine}, {undigestedLine}},
        {"a digest that does not match", wrongDigest, key, false, kMalformedPackage,
         {"Update image digest mismatch: fw.bin"}, {unsignedLine}},
        {"a signature and no key to check it", good, key, false, kSuccess,
         {"Package signature not checked: no trusted package key is set.", unsignedLine}, {}},
        {"signed by the configured key", good, key, true, kSuccess, {}, {unsignedLine, undigestedLine}},
        {"signed, images without digests", signedWithoutDigests, key, true, kMalformedPackage,
         {"Update image without digest (sha256) in a signed package: fw.bin"}, {undigestedLine}},
        {"unsigned with a configured key", plain, key, true, kInvalidPackage,
         {"Package signature missing: info.json.sig"}, {}},
        {"signed by another key", good, other, true, kInvalidPackage,
         {"Package signature does not match a trusted key."}, {}},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        const fs::path zip = scratch / ("carried" + std::to_string(n) + ".zip");
        const fs::path folder = scratch / ("carried" + std::to_string(n++));
        c.package.WriteZip(zip, c.signer);
        c.package.WriteFolder(folder, c.signer);
        for (const fs::path& path : {zip, folder})
        {
            LogCapture log;
            PackageInfo package;
            // An empty PackageTrust stands for an updater with no key configured.
            EXPECT_EQ(Load(path, package, c.keyConfigured ? key.Trust() : PackageTrust{}).code, c.code)
                << c.name << ": " << path;
            for (const std::string& line : c.lines)
                EXPECT_TRUE(log.Contains(line)) << c.name << ": " << path << ": no line " << line;
            for (const std::string& line : c.absent)
                EXPECT_FALSE(log.Contains(line)) << c.name << ": " << path << ": " << line;
            if (c.code == kSuccess)
            {
                EXPECT_EQ(package.images.size(), 2u) << c.name;
            }
            if (!package.isFolder)
                fs::remove_all(package.folder);
        }
    }
}

// A signed description vouches for an image only by its digest under
// "sha256": one that gives it under another name gives none, and is refused
// before anything is extracted, as a zip and as a folder.
TEST_F(PackageFiles, ASignedImageWhoseDigestIsNotUnderSha256IsRefused)
{
    const auto renamed = [&](const std::string& name) {
        // The first image's digest, fw.bin's; dsp.bin keeps its own.
        TestPackage p = good;
        // The name is replaced with its quotes, 8 characters, and only where it first occurs. The
        // text is signed later, when the package is written, so the signature is valid and the
        // refusal is due to the digest's name.
        p.description.replace(p.description.find("\"sha256\""), 8, "\"" + name + "\"");
        return p;
    };
    TestPackage mismatch = good;
    mismatch.files["fw.bin"][10] = 'y';
    const std::string undigested = "Update image without digest (sha256) in a signed package: fw.bin";
    struct Case
    {
        std::string name;
        TestPackage package;
        int32_t code;
        std::string logLine;
    };
    // The renamed digests have the right value, so only the name is at fault. SHA256 shows that
    // the name is compared by case.
    const Case cases[] = {
        {"digest under sha068", renamed("sha068"), kMalformedPackage, undigested},
        {"digest under SHA256", renamed("SHA256"), kMalformedPackage, undigested},
        {"digest that does not match", mismatch, kMalformedPackage, "Update image digest mismatch: fw.bin"},
        {"both digests under sha256", good, kSuccess, ""},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        const fs::path zip = scratch / ("digest" + std::to_string(n) + ".zip");
        const fs::path folder = scratch / ("digest" + std::to_string(n++));
        c.package.WriteZip(zip, key);
        c.package.WriteFolder(folder, key);
        for (const fs::path& path : {zip, folder})
        {
            LogCapture log;
            PackageInfo package;
            EXPECT_EQ(Load(path, package, key.Trust()).code, c.code) << c.name << ": " << path;
            if (!c.logLine.empty())
            {
                EXPECT_TRUE(log.Contains(c.logLine)) << c.name << ": " << path;
            }
            if (c.code == kSuccess)
            {
                ASSERT_EQ(package.images.size(), 2u) << c.name;
                // The attribute must equal the digest computed afresh from the file, so a success
                // here does not rest on the loader's own comparison.
                for (const ImageInfo& image : package.images)
                    EXPECT_EQ(image.Attribute(kDigestAttribute), Testing::Sha256Hex(c.package.files.at(image.fileName)))
                        << image.fileName;
            }
            else if (!package.isFolder)
            {
                EXPECT_FALSE(fs::exists(package.folder)) << c.name << ": a refused package leaves no extraction";
            }
            if (!package.isFolder)
                fs::remove_all(package.folder);
        }
    }
}

// A description or signature above its bound is refused before it is read
// whole, whatever size the archive declares for it; one at the bound reads.
TEST_F(PackageFiles, OversizedDescriptionsAreRefusedUnread)
{
    // White space keeps the padded description valid JSON, signed as it is.
    const auto padded = [&](std::size_t size) {
        // The size must not be below the length of the description, or the unsigned subtraction
        // would wrap around and the append would throw.
        TestPackage p = good;
        p.description.append(size - p.description.size(), ' ');
        return p;
    };
    const TestPackage atLimit = padded(kMaxDescriptionBytes);
    // One byte above the limit: 4194305 against 4194304, so together with atLimit the bound is
    // tested on both sides.
    const TestPackage above = padded(kMaxDescriptionBytes + 1);
    struct Case
    {
        std::string name;
        // Writes the package when its case runs and returns its path.
        std::function<fs::path()> make;
        int32_t code;
        std::string logLine;
    };
    const Case cases[] = {
        {"zip description at the limit",
         [&] {
             atLimit.WriteZip(scratch / "at-limit.zip", key);
             return scratch / "at-limit.zip";
         },
         kSuccess, ""},
        {"folder description at the limit",
         [&] {
             atLimit.WriteFolder(scratch / "at-limit", key);
             return scratch / "at-limit";
         },
         kSuccess, ""},
        {"zip description above the limit",
         [&] {
             above.WriteZip(scratch / "above.zip", key);
             return scratch / "above.zip";
         },
         kInvalidPackage, "Package description above its limit of 4194304 bytes"},
        {"folder description above the limit",
         [&] {
             above.WriteFolder(scratch / "above", key);
             return scratch / "above";
         },
         kInvalidPackage, "Package description above its limit of 4194304 bytes"},
        {"deflated description declaring 100 bytes",
         [&] {
             ZipWriter z;
             // The entry claims 100 bytes but inflates to 4194305. The limit therefore has to be
             // applied to the bytes that come out, since a check of the declared size would let it
             // through.
             z.AddDeflated(kDescriptionName, above.description, 100);
             z.Add(kSignatureName, key.Sign(above.description));
             for (const auto& [n, content] : above.files)
                 z.Add(n, content);
             z.Write(scratch / "lying.zip");
             return scratch / "lying.zip";
         },
         kInvalidPackage, "Package description above its limit of 4194304 bytes"},
        {"oversized signature entry",
         [&] {
             TestPackage p = good;
             // A good signature stands in front, followed by 4096 more bytes, so the entry is
             // above its limit whatever the signature's own length.
             p.signature = key.Sign(good.description) + std::string(kMaxSignatureBytes, 'x');
             p.WriteZip(scratch / "big-signature.zip", key);
             return scratch / "big-signature.zip";
         },
         kInvalidPackage, "Package signature above its limit of 4096 bytes"},
    };
    for (const Case& c : cases)
    {
        const fs::path path = c.make();
        LogCapture log;
        PackageInfo package;
        EXPECT_EQ(Load(path, package, key.Trust()).code, c.code) << c.name;
        if (!c.logLine.empty())
        {
            EXPECT_TRUE(log.Contains(c.logLine)) << c.name << ": no line " << c.logLine;
            if (!package.isFolder)
            {
                EXPECT_FALSE(fs::exists(package.folder)) << c.name << ": nothing is extracted";
            }
        }
        if (!package.isFolder)
            fs::remove_all(package.folder);
    }
}

TEST_F(PackageFiles, TrustedKeysComeFromTheSettingText)
{
    TestKeyPair second;
    // Blanks, commas and line breaks all separate keys. Words that are no key are passed over
    // without spoiling the rest, even "abc", which consists of hexadecimal digits but is too
    // short, so two keys remain.
    const PackageTrust trust =
        PackageTrust::FromSetting("  not-a-key, " + key.PublicKeyHex() + ",\n" + second.PublicKeyHex() + " abc");
    ASSERT_EQ(trust.keys.size(), 2u);
    const std::string message = "info";
    EXPECT_TRUE(VerifySignature(message, key.Sign(message), trust));
    // A signature by one of the listed keys is enough; its place in the list does not matter.
    EXPECT_TRUE(VerifySignature(message, second.Sign(message), trust));
    // One added space makes the message another one, so the signature no longer fits.
    EXPECT_FALSE(VerifySignature(message + " ", key.Sign(message), trust));
    // With no keys nothing verifies. That LoadPackage still installs packages when no key is
    // configured is its own decision and not the result of this function.
    EXPECT_FALSE(VerifySignature(message, key.Sign(message), PackageTrust{}));
}

} // namespace
} // namespace Korvane::FwUpdate
