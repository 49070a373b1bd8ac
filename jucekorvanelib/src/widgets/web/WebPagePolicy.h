#pragma once
// What the web view may show: pages over HTTPS and the product's own pages,
// the files of its resources folder. Plain HTTP, any other file and every
// other scheme are refused (the toolkit's blank page and plain-text error
// page aside).
#include <filesystem>
#include <string>

namespace Korvane::JuceKorvaneLib {

// url is what the browser is about to load; ownPagesFolder is the product's
// resources folder (empty: no file is the product's own). A file:// URL is
// allowed when its file (escapes decoded, "..", "." and links resolved)
// lies inside that folder; its host may only be empty or "localhost".
bool IsAllowedWebPage(const std::string& url, const std::filesystem::path& ownPagesFolder);

// The product's resources folder, as the web view reads its own pages from.
std::filesystem::path OwnWebPagesFolder();

// IsAllowedWebPage over the product's resources folder; a refusal is logged.
bool MayLoadWebPage(const std::string& url);

// The same policy as the browser engine's content rules (WebKit's content
// blocker list, JSON), for what the engine loads without asking: a page's
// images, scripts, style sheets, frames' documents, fonts, media and its
// script's requests. Every load is blocked, then HTTPS, the blank page, the
// plain-text error page and the files below the resources folder (as its
// path is given and with its links resolved) are let through. The rules
// match the address the engine requests ("..", "." and escapes of dots
// already resolved by its URL parser); they cannot follow a link inside the
// resources folder that points out of it.
std::string WebPageContentRules(const std::filesystem::path& ownPagesFolder);

}  // namespace Korvane::JuceKorvaneLib
