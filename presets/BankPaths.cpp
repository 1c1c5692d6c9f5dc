/*
 * Converts between preset files and keys relative to the bank root, and refuses any key whose text
 * or links could lead outside it. The text is judged first, by offsetBelow and plainSegments;
 * keyToFile and existingFile touch the file system only for keys that pass. The folder computed on
 * the first call of initPresetsRoot is shared state that later checks compare against, so keys and
 * paths must be spelled from that same root. BankKeyFiles adds a cache of link checks per folder
 * for resolving many keys in a row.
 */
#include "presets/BankPaths.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "presets/VelkStrings.h"

namespace
{
    const char* const makerName = "Zentavo";
    const char* const presetsFolderName = "Presets";
}

const juce::File& initPresetsRoot()
{
    static const juce::File root = []
    {
        auto folder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                          .getChildFile (makerName)
                          .getChildFile (VelkStrings::productName)
                          .getChildFile (presetsFolderName);

        // Runs only during the one-time initialisation, so a bank folder deleted later is not
        // created again here.
        if (! folder.exists())
            folder.createDirectory(); // a failure shows later, when something is written

        return folder;
    }();

    return root;
}

juce::File presetsRoot()
{
    return initPresetsRoot();
}

juce::File defaultPresetFile()
{
    return presetsRoot().getChildFile ("Default" + VelkStrings::presetExtension);
}

namespace
{
    // The segments of a relative path in UTF-8: none empty, ".", ".." or longer than a name can
    // be. One pass; no allocation.
    bool plainSegments (const char* text, size_t bytes)
    {
        size_t start = 0;
        // Runs one step past the text so that its end closes the last segment like a "/" does.
        // "Bass/" (5 bytes) passes at i = 4 with length 4, then fails at i = 5 with length 0.
        for (size_t i = 0; i <= bytes; ++i)
        {
            if (i < bytes && text[i] != '/')
                continue;

            const auto length = i - start;
            if (length == 0 || length > (size_t) maxNameBytes)
                return false;
            // Reading text[start] needs the zero-length check above. Only the exact names "." and
            // ".." fail; ".x" and "..x" pass.
            if (text[start] == '.' && (length == 1 || (length == 2 && text[start + 1] == '.')))
                return false;

            start = i + 1;
        }
        return true;
    }

    // The byte offset in path where the part below folder begins; 0 when path does not start
    // with folder + "/".
    size_t offsetBelow (const juce::String& path, const juce::String& folder)
    {
        const auto folderBytes = folder.getNumBytesAsUTF8();
        const auto pathBytes = path.getNumBytesAsUTF8();
        // Leaves at least one byte after the separator, and keeps the comparison and p[slash]
        // below within the path.
        if (folderBytes == 0 || pathBytes <= folderBytes + 1)
            return 0;

        const auto* p = path.toRawUTF8();
        const auto* f = folder.toRawUTF8();
        // For folder "/a/b" slash is 4: "/a/b/c" has "/" there and gives offset 5, while "/a/bc/d"
        // has "c" there and gives 0.
        const auto slash = f[folderBytes - 1] == '/' ? folderBytes - 1 : folderBytes; // the root "/"
        if (std::memcmp (p, f, slash) != 0 || p[slash] != '/')
            return 0;
        return slash + 1;
    }
}

bool keyCanNameFile (const juce::String& key)
{
    const auto bytes = key.getNumBytesAsUTF8();
    if (bytes == 0 || bytes >= (size_t) maxPathBytes)
        return false;

    // The strict comparison leaves a byte for the terminating zero: with a 40-byte root the
    // longest key is 4054 bytes, as 40 + 1 + 4054 = 4095.
    if (initPresetsRoot().getFullPathName().getNumBytesAsUTF8() + 1 + bytes >= (size_t) maxPathBytes)
        return false;

    return plainSegments (key.toRawUTF8(), bytes);
}

bool isPathInside (const juce::String& path, const juce::String& folder)
{
    const auto offset = offsetBelow (path, folder);
    return offset > 0 && plainSegments (path.toRawUTF8() + offset, path.getNumBytesAsUTF8() - offset);
}

juce::String favouriteKey (const juce::File& file)
{
    return presetKeyOfPath (file.getFullPathName());
}

juce::String presetKeyOfPath (const juce::String& path)
{
    const auto offset = offsetBelow (path, initPresetsRoot().getFullPathName());
    if (offset == 0)
        return {};

    // The offset counts UTF-8 bytes, not characters, so the text is cut from the raw bytes; a
    // character index would go wrong after a non-ASCII folder name.
    const auto relative = juce::String::fromUTF8 (path.toRawUTF8() + offset,
                                                  (int) (path.getNumBytesAsUTF8() - offset));

    // The ".." test also refuses names such as "..x", which plainSegments accepts; keyToFile
    // refuses them too, so a key made here is not turned down there for its text.
    if (! keyCanNameFile (relative) || relative.startsWith ("..") || relative.containsChar ('\\'))
        return {};

    // A line break inside a key would split it in two in the favourites list, which holds one key
    // per line.
    for (auto p = relative.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20)
            return {};

    return relative;
}

juce::File keyToFile (const juce::String& key)
{
    // Judged as text first: what names no file costs no file-system call.
    if (key.startsWith ("..") || ! keyCanNameFile (key))
        return {};

    // The key's segments are plain names, so the path is the root's followed by the key (a key
    // starting with "~" stays in the bank).
    const juce::File file (initPresetsRoot().getFullPathName() + "/" + key);

    if (runsThroughLink (file))
        return {};

    return file;
}

bool runsThroughLink (const juce::File& file)
{
    const auto& rootPath = initPresetsRoot().getFullPathName();
    const auto& path = file.getFullPathName();
    const auto offset = offsetBelow (path, rootPath);
    if (offset == 0)
        return false;

    const auto* relative = path.toRawUTF8() + offset;
    const auto bytes = path.getNumBytesAsUTF8() - offset;
    if (! plainSegments (relative, bytes))
        return true;

    // Down from the root one name at a time, each opened without following a link; only the
    // folder reached so far is held open.
    int folder = ::open (rootPath.toRawUTF8(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;

    bool link = false;
    // Cannot overflow: plainSegments has already limited each segment to maxNameBytes, and the
    // extra byte holds the zero.
    char name[maxNameBytes + 1];
    for (size_t start = 0; start < bytes;)
    {
        const auto* slash = static_cast<const char*> (std::memchr (relative + start, '/', bytes - start));
        const auto end = slash != nullptr ? (size_t) (slash - relative) : bytes;
        std::memcpy (name, relative + start, end - start);
        name[end - start] = 0;

        // O_PATH together with O_NOFOLLOW opens a link itself instead of failing, which is what
        // lets fstat report it as one.
        const int item = ::openat (folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (item < 0)
            break; // nothing there, so nothing further down either

        struct stat info {};
        const bool known = ::fstat (item, &info) == 0;
        ::close (folder);
        // The parent is closed before item takes its place, so exactly one descriptor is open at
        // every exit from the loop and the single close after it suffices.
        folder = item;

        if (known && S_ISLNK (info.st_mode))
        {
            link = true;
            break;
        }
        if (! known || ! S_ISDIR (info.st_mode))
            break;

        start = end + 1;
    }

    ::close (folder);
    return link;
}

juce::File BankKeyFiles::existingFile (const juce::String& key)
{
    if (key.startsWith ("..") || ! keyCanNameFile (key))
        return {};

    const juce::File file (initPresetsRoot().getFullPathName() + "/" + key);
    const auto& path = file.getFullPathName();

    struct stat info {};
    // lstat looks at the last name without following it, so only the folders above still need a
    // link check.
    if (::lstat (path.toRawUTF8(), &info) != 0 || S_ISLNK (info.st_mode) || S_ISDIR (info.st_mode))
        return {};

    // For a key directly in the bank this is the root itself, for which runsThroughLink returns
    // false.
    const auto folder = path.upToLastOccurrenceOf ("/", false, false);
    auto known = linkedFolders.find (folder);
    if (known == linkedFolders.end())
        known = linkedFolders.emplace (folder, runsThroughLink (juce::File (folder))).first;

    return known->second ? juce::File() : file;
}

juce::Result createBankFolder (const juce::File& folder)
{
    return folder.createDirectory();
}

FolderFileCounts countFolderFiles (const juce::File& folder)
{
    FolderFileCounts counts;

    if (! folder.isDirectory())
        return counts;

    const int what = juce::File::findFiles | juce::File::ignoreHiddenFiles;
    const auto all = folder.findChildFiles (what, true, "*", juce::File::FollowSymlinks::no).size();
    counts.presets = folder.findChildFiles (what, true, "*" + VelkStrings::presetExtension,
                                            juce::File::FollowSymlinks::no).size();
    // The two searches run one after the other, so files may change in between: 7 found first and
    // 8 presets after would give -1, which is raised to 0.
    counts.others = juce::jmax (0, all - counts.presets);
    return counts;
}
