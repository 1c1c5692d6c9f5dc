#include "presets/Trash.h"

#include "presets/BankPaths.h"
#include "presets/SafeFile.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // Upper bound on the names tried for one item; each try costs two lstat calls.
    constexpr int maxNameAttempts = 10000;

    bool entryExists (const juce::File& file)
    {
        struct stat info {};
        return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0;
    }

    // A folder of the Trash, created owner-only when missing; false when something else is there.
    bool ensureFolder (const juce::File& folder)
    {
        struct stat info {};
        const auto path = folder.getFullPathName();

        if (::lstat (path.toRawUTF8(), &info) == 0)
            return S_ISDIR (info.st_mode);

        if (! folder.getParentDirectory().isDirectory() && ! folder.getParentDirectory().createDirectory())
            return false;

        return ::mkdir (path.toRawUTF8(), 0700) == 0 || (errno == EEXIST && folder.isDirectory());
    }

    // The name for the n-th try: the item's own name first, then "stem 2.ext", "stem 3.ext", ...
    juce::String candidateName (const juce::String& name, int attempt)
    {
        if (attempt == 1)
            return name;

        const auto dot = name.lastIndexOfChar ('.');
        const auto split = dot > 0 ? dot : name.length();
        return name.substring (0, split) + " " + juce::String (attempt) + name.substring (split);
    }

    // Creates info exclusively with the whole text; false (and nothing left) when it exists or
    // cannot be written.
    bool writeNewInfo (const juce::File& info, const juce::String& text)
    {
        const auto path = info.getFullPathName();
        const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);

        if (fd < 0)
            return false;

        const auto* bytes = text.toRawUTF8();
        auto left = text.getNumBytesAsUTF8();
        bool ok = true;

        while (ok && left > 0)
        {
            const auto written = ::write (fd, bytes, left);

            if (written < 0 && errno == EINTR)
                continue;

            ok = written > 0;

            if (ok)
            {
                bytes += written;
                left -= (size_t) written;
            }
        }

        ok = ::fsync (fd) == 0 && ok;
        ok = ::close (fd) == 0 && ok;

        if (! ok)
            ::unlink (path.toRawUTF8());

        return ok;
    }
}

juce::File homeTrashFolder()
{
    // The freedesktop base-directory rules: a relative value counts as unset.
    if (const char* dataHome = std::getenv ("XDG_DATA_HOME"))
        if (dataHome[0] == '/')
            return juce::File (juce::String::fromUTF8 (dataHome)).getChildFile ("Trash");

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/Trash");
}

juce::String trashInfoPath (const juce::String& absolutePath)
{
    static const char* const hex = "0123456789ABCDEF";
    juce::String out;

    for (const auto* p = absolutePath.toRawUTF8(); *p != 0; ++p)
    {
        const auto c = (unsigned char) *p;
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
                        || c == '-' || c == '_' || c == '.' || c == '~' || c == '/';

        if (plain)
            out << (char) c;
        else
            out << '%' << hex[c >> 4] << hex[c & 15];
    }

    return out;
}

juce::String trashInfoDate (std::time_t when)
{
    std::tm local {};
    ::localtime_r (&when, &local);

    const auto two = [] (int v) { return juce::String (v).paddedLeft ('0', 2); };
    return juce::String (local.tm_year + 1900).paddedLeft ('0', 4) + "-" + two (local.tm_mon + 1) + "-"
         + two (local.tm_mday) + "T" + two (local.tm_hour) + ":" + two (local.tm_min) + ":" + two (local.tm_sec);
}

namespace
{
    bool deviceOf (const juce::File& file, dev_t& device)
    {
        struct stat info {};

        if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
            return false;

        device = info.st_dev;
        return true;
    }

    // The top folder of the file system that holds item: its highest ancestor on the same device
    // (the folder holding item at least). One walk down from "/", one fstatat and one openat per
    // folder on the way, so a deep path costs no walk per ancestor.
    juce::File topFolderOf (const juce::File& item, dev_t device)
    {
        const auto parent = item.getParentDirectory();
        const auto& path = parent.getFullPathName();
        const auto* text = path.toRawUTF8();
        const auto size = path.getNumBytesAsUTF8();

        struct stat info {};
        if (size == 0 || text[0] != '/' || ::lstat ("/", &info) != 0)
            return parent;

        // The offset just past the highest ancestor from which every folder down to parent is
        // on the device; 0 until one is.
        size_t topEnd = info.st_dev == device ? 1 : 0;
        int folder = ::open ("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        std::string name;

        for (size_t start = 1; start < size && folder >= 0;)
        {
            const auto* slash = static_cast<const char*> (std::memchr (text + start, '/', size - start));
            const auto end = slash != nullptr ? (size_t) (slash - text) : size;
            name.assign (text + start, end - start);

            // The folder holding item counts whatever its device, as it always did.
            const bool last = end == size;
            if (last || (::fstatat (folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && info.st_dev == device))
            {
                if (topEnd == 0)
                    topEnd = end;
            }
            else
            {
                topEnd = 0;
            }

            if (last)
                break;

            const int next = ::openat (folder, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            ::close (folder);
            folder = next;
            start = end + 1;
        }

        if (folder < 0)
            return parent; // the way down broke off: nothing below it could be read
        ::close (folder);

        return topEnd == 0 ? parent
             : juce::File (topEnd == 1 ? juce::String ("/") : juce::String::fromUTF8 (text, (int) topEnd));
    }

    // A folder that must be a real folder of ours: created owner-only when missing; false for a
    // link, a file, or a folder of another user.
    bool ensureOwnFolder (const juce::File& folder)
    {
        const auto path = folder.getFullPathName();

        if (::mkdir (path.toRawUTF8(), 0700) != 0 && errno != EEXIST)
            return false;

        struct stat info {};
        return ::lstat (path.toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode) && info.st_uid == ::getuid();
    }

    // The Trash of the file system under top, as the freedesktop layout has it: $top/.Trash/$uid
    // when an administrator made $top/.Trash a sticky folder, else $top/.Trash-$uid. An empty
    // File when neither can be used.
    juce::File volumeTrashFolder (const juce::File& top)
    {
        const auto uid = juce::String ((juce::int64) ::getuid());
        const auto shared = fileInFolder (top, ".Trash");
        struct stat info {};

        if (::lstat (shared.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode)
            && (info.st_mode & S_ISVTX) != 0)
        {
            const auto own = fileInFolder (shared, uid);

            if (ensureOwnFolder (own))
                return own;
        }

        const auto own = fileInFolder (top, ".Trash-" + uid);
        return ensureOwnFolder (own) ? own : juce::File();
    }
}

juce::File moveToTrash (const juce::File& item)
{
    const auto source = item.getFullPathName();
    dev_t itemDevice {};

    if (source.isEmpty() || ! deviceOf (item, itemDevice))
        return {};

    auto trash = homeTrashFolder();

    if (! ensureFolder (trash))
        return {};

    // An item on another file system cannot be renamed into the home Trash: it goes to the
    // Trash of its own file system, and its Path is written relative to that file system's top.
    auto infoPath = source;
    dev_t trashDevice {};

    if (! deviceOf (trash, trashDevice))
        return {};

    if (trashDevice != itemDevice)
    {
        const auto top = topFolderOf (item, itemDevice);
        trash = volumeTrashFolder (top);

        if (trash == juce::File())
            return {};

        infoPath = item.getRelativePathFrom (top);
    }

    const auto filesFolder = trash.getChildFile ("files");
    const auto infoFolder = trash.getChildFile ("info");

    if (! ensureFolder (filesFolder) || ! ensureFolder (infoFolder))
        return {};

    const auto infoText = "[Trash Info]\nPath=" + trashInfoPath (infoPath)
                        + "\nDeletionDate=" + trashInfoDate (std::time (nullptr)) + "\n";

    for (int attempt = 1; attempt <= maxNameAttempts; ++attempt)
    {
        const auto name = candidateName (item.getFileName(), attempt);
        const auto target = fileInFolder (filesFolder, name);
        const auto info = fileInFolder (infoFolder, name + ".trashinfo");

        if (entryExists (target) || entryExists (info))
            continue;

        // The exclusive create reserves the name; another process taking it makes us try on.
        if (! writeNewInfo (info, infoText))
        {
            if (errno == EEXIST)
                continue;

            return {};
        }

        if (renameNoOverwrite (item, target))
            return target;

        const auto moveError = errno;
        ::unlink (info.getFullPathName().toRawUTF8());

        if (moveError == EEXIST && entryExists (item))
            continue;

        return {};
    }

    return {};
}
