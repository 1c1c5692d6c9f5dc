/*
 * Saves preset XML by writing a complete new file beside the target and renaming it over the
 * target, so a failed write touches only the temporary file. Around that sit the checks made
 * before a save, a rename that refuses a taken name, and the tests for changes made on disk since
 * a stored time. Failures come back as false, 0 or an empty string. Some checks use lstat and
 * judge the path itself, others use stat and judge what a link points to; the choice matters when
 * changing them.
 */
#include "presets/SafeFile.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    bool statNoFollow (const juce::File& file, struct stat& info)
    {
        const auto path = file.getFullPathName();
        return path.isNotEmpty() && ::lstat (path.toRawUTF8(), &info) == 0;
    }

    bool writeAll (int fd, const void* data, size_t size)
    {
        auto* bytes = static_cast<const char*> (data);

        while (size > 0)
        {
            // write() may take fewer bytes than asked, so the loop advances by what was taken. A
            // call interrupted by a signal before writing anything is simply repeated.
            const auto written = ::write (fd, bytes, size);

            if (written < 0)
            {
                if (errno == EINTR)
                    continue;

                return false;
            }

            bytes += written;
            size -= (size_t) written;
        }

        return true;
    }

    // Writes the block into a new file at path (which must not exist yet), flushed to disk and
    // size-checked. A target's permissions carry over, without any write bit for others.
    bool writeNewFile (const juce::String& path, const juce::MemoryBlock& block, const struct stat* target)
    {
        // O_EXCL makes the open fail if something has taken the name since it was picked, so an
        // existing item is not overwritten.
        const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);

        if (fd < 0)
            return false;

        bool ok = true;

        // Set explicitly because the mode given to open() is reduced by the umask. A target of
        // 0666 gives 0664: the mask 0775 drops only the write bit for others.
        if (target != nullptr)
            ok = ::fchmod (fd, (target->st_mode & 0775) | S_IWUSR) == 0;

        ok = ok && writeAll (fd, block.getData(), block.getSize()) && ::fsync (fd) == 0;

        struct stat written {};
        ok = ok && ::fstat (fd, &written) == 0 && (juce::uint64) written.st_size == (juce::uint64) block.getSize();

        // close() comes first in the condition so that the descriptor is released even when an
        // earlier step failed; an error it reports also fails the write.
        return ::close (fd) == 0 && ok;
    }

    bool replaceWith (const juce::String& temporary, const juce::String& target)
    {
        // Five tries with 100 ms between them, so a rename that keeps failing blocks the calling
        // thread for about 400 ms.
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            if (attempt > 0)
                juce::Thread::sleep (100);

            // rename() swaps the entry in one step; the old file stays whole until then.
            if (::rename (temporary.toRawUTF8(), target.toRawUTF8()) == 0)
                return true;
        }

        return false;
    }
}

juce::int64 fileTimeMs (const juce::File& file)
{
    struct stat info {};

    if (! statNoFollow (file, info))
        return 0;

    // The nanoseconds are cut, not rounded: 5 s and 1,999,999 ns give 5001. changedOnDisk compares
    // for equality, so stored times must be made the same way.
    return (juce::int64) info.st_mtim.tv_sec * 1000 + (juce::int64) (info.st_mtim.tv_nsec / 1000000);
}

bool isRegularFile (const juce::File& file)
{
    struct stat info {};
    return statNoFollow (file, info) && S_ISREG (info.st_mode);
}

bool isWritableFile (const juce::File& file)
{
    struct stat info {};
    // Follows links, unlike isRegularFile: the permissions that count are those of the file a link
    // leads to.
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0
        && (info.st_mode & S_IWUSR) != 0
        && file.hasWriteAccess();
}

juce::String checkSaveTarget (const juce::File& file)
{
    if (file.getFullPathName().isEmpty())
        return {};

    if (file.isDirectory())
        return "\"" + file.getFileName()
             + "\" is a folder on disk, not a preset. Move it or remove it, then try again.";

    // A file that does not exist yet has nothing to protect, so it passes.
    if (! file.existsAsFile() || isWritableFile (file))
        return {};

    return "\"" + file.getFileNameWithoutExtension() + "\" is locked (read-only). Unlock it, then save again.";
}

juce::File fileInFolder (const juce::File& folder, const juce::String& fileName)
{
    // The leading "./" keeps "~" from being the first character, which getChildFile would take as
    // the start of an absolute path.
    return folder.getChildFile ("./" + fileName);
}

bool writeFileSafely (const juce::File& file, const juce::XmlElement& xml)
{
    if (file.getFullPathName().isEmpty() || checkSaveTarget (file).isNotEmpty())
        return false;

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);

    // A file the readers would refuse is not written: the old one stays readable.
    if ((juce::int64) block.getSize() > maxPresetFileBytes)
        return false;

    struct stat target {};
    // Only an existing regular file hands its permissions on; otherwise the new file gets 0644
    // less the umask.
    const bool targetExists = ::stat (file.getFullPathName().toRawUTF8(), &target) == 0 && S_ISREG (target.st_mode);

    // The temporary file lies beside the target, also for a name that starts with "~" (the
    // framework's own temporary name would leave the folder); the temporary file object deletes
    // whatever is left of it when it goes.
    juce::File temporaryFile;
    for (int attempt = 0; attempt < 8 && temporaryFile == juce::File(); ++attempt)
    {
        const auto candidate = fileInFolder (file.getParentDirectory(),
                                             file.getFileNameWithoutExtension() + "_temp"
                                                 + juce::String::toHexString (juce::Random::getSystemRandom().nextInt())
                                                 + file.getFileExtension());
        struct stat existing {};
        // Only ENOENT proves the name free. Any other error, such as a denied lookup, counts as
        // taken and another random name is tried, eight at most.
        if (::lstat (candidate.getFullPathName().toRawUTF8(), &existing) != 0 && errno == ENOENT)
            temporaryFile = candidate;
    }
    if (temporaryFile == juce::File())
        return false;

    // Created before the first write so that each return below cleans up through its destructor.
    // After a successful rename nothing is left under the temporary name.
    juce::TemporaryFile temporary (file, temporaryFile);
    const auto temporaryPath = temporary.getFile().getFullPathName();

    if (! writeNewFile (temporaryPath, block, targetExists ? &target : nullptr))
        return false;

    if (! replaceWith (temporaryPath, file.getFullPathName()))
        return false;

    struct stat written {};

    // A new file's mode went through the umask, which can clear the owner-write bit; without it
    // checkSaveTarget would call the file locked at the next save. The mask 07777 removes the file
    // type bits from st_mode.
    if (::stat (file.getFullPathName().toRawUTF8(), &written) == 0 && (written.st_mode & S_IWUSR) == 0)
        ::chmod (file.getFullPathName().toRawUTF8(), (written.st_mode & 07777) | S_IWUSR);

    return true;
}

bool renameNoOverwrite (const juce::File& from, const juce::File& to)
{
    const auto fromPath = from.getFullPathName();
    const auto toPath = to.getFullPathName();

    if (fromPath == toPath)
        return true;

    if (fromPath.isEmpty() || toPath.isEmpty())
        return false;

    struct stat existing {};

    // lstat also finds a link whose target is gone, so such a link counts as a taken name. The
    // folder branch below relies on this check, as plain rename() can replace an empty folder.
    if (::lstat (toPath.toRawUTF8(), &existing) == 0)
        return false;

    if (::renameat2 (AT_FDCWD, fromPath.toRawUTF8(), AT_FDCWD, toPath.toRawUTF8(), RENAME_NOREPLACE) == 0)
        return true;

    // These codes mean the flag or the call is not supported. Others, such as EEXIST when the name
    // was taken meanwhile, are real failures and must not reach the fallback.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;

    // A file system without RENAME_NOREPLACE: a hard link fails when the name is taken. A folder
    // cannot be linked; it was checked above and is renamed directly.
    struct stat source {};

    if (::lstat (fromPath.toRawUTF8(), &source) != 0)
        return false;

    if (S_ISDIR (source.st_mode))
        return ::rename (fromPath.toRawUTF8(), toPath.toRawUTF8()) == 0;

    if (::link (fromPath.toRawUTF8(), toPath.toRawUTF8()) != 0)
        return false;

    // If the old name cannot be removed, the new one is taken back, so the file does not stay
    // under two names.
    if (::unlink (fromPath.toRawUTF8()) != 0)
    {
        ::unlink (toPath.toRawUTF8());
        return false;
    }

    return true;
}

bool changedOnDisk (const juce::File& file, juce::int64 storedTime)
{
    if (storedTime == 0)
        return false;

    struct stat info {};

    // A file that is gone or cannot be examined counts as changed.
    if (! statNoFollow (file, info))
        return true;

    if (fileTimeMs (file) != storedTime)
        return true;

    // Where the file system ignores letter case, a file renamed from "Lead" to "lead" is still
    // found under the old path with the same time; only the directory entry shows the new
    // spelling. An empty result means no entry was found and is not taken as a change.
    const auto spelled = nameOnDisk (file);
    return spelled.isNotEmpty() && spelled != file.getFileName();
}

juce::String nameOnDisk (const juce::File& file)
{
    const auto name = file.getFileName();
    juce::String caseMatch;

    for (const auto& entry : juce::RangedDirectoryIterator (file.getParentDirectory(), false, "*",
                                                            juce::File::findFilesAndDirectories,
                                                            juce::File::FollowSymlinks::no))
    {
        const auto entryName = entry.getFile().getFileName();

        // An exact entry ends the search at once, since on a case-sensitive file system "Lead" and
        // "lead" can lie side by side. A case-only match is just remembered until the listing
        // ends.
        if (entryName == name)
            return entryName;

        if (entryName.equalsIgnoreCase (name))
            caseMatch = entryName;
    }

    return caseMatch;
}
