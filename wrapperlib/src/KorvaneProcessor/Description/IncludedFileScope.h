#pragma once
// Makes an included file the reader's current file while its elements are
// read, and refuses an include of a file that is still being read (a file
// that includes itself, directly or through others).
#include <string>

#include "wrapperlib/KorvaneProcessor/Description/ContentLoader.h"
#include "basictools/CException.h"

namespace Korvane::WrapperLib {

class IncludedFileScope
{
public:
    IncludedFileScope(ContentLoader::ParsingContext& context, const std::string& path) : mContext(context)
    {
        for (const auto& open : context.mOpenFiles)
            if (open == path)
                KORVANE_THROW("xml file '" + path + "' includes itself.");
        mSaved = context.mCurrentFile;
        context.mCurrentFile = path;
        context.mOpenFiles.push_back(path);
    }
    ~IncludedFileScope()
    {
        mContext.mOpenFiles.pop_back();
        mContext.mCurrentFile = mSaved;
    }
    IncludedFileScope(const IncludedFileScope&) = delete;
    IncludedFileScope& operator=(const IncludedFileScope&) = delete;

private:
    ContentLoader::ParsingContext& mContext;
    std::string mSaved;
};

} // namespace Korvane::WrapperLib
