// The "System" script library, System.NewLine and the "File" script type. Every
// script path stays below the virtual folder "user".
#include "ScriptManager.h"
#include "ScriptTypes.h"

#include "File.h"
#include "FileSystem.h"
#include "Logger.h"

#include "gmCall.h"
#include "gmGCRoot.h"
#include "gmLibHelpers.h"
#include "gmMachine.h"
#include "gmTableObject.h"
#include "gmThread.h"

#include <physfs.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

// Holds GM_NULL until gmBindSystemLib creates the type. WriteValues tests for that value, since
// otherwise a null argument would match the unset type and be written as a line break.
gmType GM_NEWLINE = GM_NULL;

namespace
{
const char* const DefaultTimeFormat = "%A %d %B %Y, %I:%M:%S %p";

// A script path below the user folder: backslashes count as slashes; a path
// beginning with "/" names the library's file root instead of the user folder
// when rootReplacesUser is set, and is put under "user/" as it stands
// otherwise. Drive letters and ".." parts are refused (the script error logged),
// so every path stays inside the library's folders.
bool UserPath(gmThread* a_thread, const char* a_path, std::string& a_out,
              bool rootReplacesUser = false)
{
    std::string path(a_path ? a_path : "");
    // Must come before the checks below, which split at "/" only: "a\..\b" has to become "a/../b"
    // for its ".." part to be found.
    for (char& c : path)
        if (c == '\\')
            c = '/';
    // an empty or slash-only path names the user folder or the root only where
    // a rooted path may replace the user folder
    const bool named = path.find_first_not_of('/') != std::string::npos;
    // A colon is refused at any position, not just after a first letter.
    bool safe = (named || rootReplacesUser) && path.find(':') == std::string::npos;
    // Walks the parts between slashes and stops at the first one that is exactly "..". For
    // "a/../b" the parts are "a", then "..", which ends the loop; a name such as "..a" passes
    // because the whole part is compared. After the last part, at becomes size + 1 and the loop
    // ends.
    for (size_t at = 0; safe && at <= path.size();)
    {
        const size_t end = std::min(path.find('/', at), path.size());
        safe = path.compare(at, end - at, "..") != 0;
        at = end + 1;
    }
    if (!safe)
    {
        a_thread->GetMachine()->GetLog().LogEntry("Refused file path: %s",
                                                  PrintableText(a_path).c_str());
        return false;
    }
    // The path may be empty here when rootReplacesUser is set; index 0 of an empty std::string is
    // the zero character, so it counts as not rooted.
    const bool rooted = path[0] == '/';
    // "logs/a.txt" becomes "user/logs/a.txt". "/logs" stays "/logs" with rootReplacesUser and
    // becomes "user//logs" without it. The path is passed through "%s" so that percent signs in it
    // are kept as text.
    a_out = filePath("%s", (rooted && rootReplacesUser ? path : "user/" + path).c_str()).c_str();
    return true;
}

// Common exit of GM_FILE_THIS: logs the error and hands back the exception code for the calling
// function to return.
int FileNullObject(gmThread* a_thread)
{
    a_thread->GetMachine()->GetLog().LogEntry("Script Function on NULL object");
    return GM_EXCEPTION;
}

// Declares VAR and returns from the enclosing function when the script object holds no File. It
// expands to several statements and uses the name a_thread, so it belongs at the top level of a
// function that has that parameter.
#define GM_FILE_THIS(VAR)                                                                          \
    File* VAR = gmFileType::GetThisObject(a_thread);                                               \
    if (!VAR)                                                                                      \
        return FileNullObject(a_thread);

// A null argument leaves a_value untouched, so the caller sets the default beforehand. Any type
// other than int is logged and gives false, on which the caller must raise the exception.
bool OptionalIntParam(gmThread* a_thread, int a_index, int& a_value)
{
    const gmVariable& value = a_thread->Param(a_index);
    if (value.IsNull())
        return true;
    if (value.IsInt())
    {
        a_value = value.m_value.m_int;
        return true;
    }
    gmMachine* machine = a_thread->GetMachine();
    machine->GetLog().LogEntry("expecting param %d as %s, got %s", a_index, "int",
                               machine->GetTypeName(value.m_type));
    return false;
}

// Script arguments are name, mode ("text" or "binary", in any case), then optional readOnly
// (default 1) and append (default 0). Open("a.txt", "text", 0, 1) thus appends to user/a.txt;
// append has no effect when reading.
int gmfFileOpen(gmThread* a_thread)
{
    GM_FILE_THIS(file);
    GM_CHECK_NUM_PARAMS(2);
    GM_CHECK_STRING_PARAM(name, 0);
    GM_CHECK_STRING_PARAM(mode, 1);
    int readOnly = 1, append = 0;
    if (!OptionalIntParam(a_thread, 2, readOnly) || !OptionalIntParam(a_thread, 3, append))
        return GM_EXCEPTION;
    const bool text = Utils::StringCompareNoCase(mode, "text") == 0;
    if (!text && Utils::StringCompareNoCase(mode, "binary") != 0)
    {
        a_thread->GetMachine()->GetLog().LogEntry("Invalid File Mode");
        return GM_EXCEPTION;
    }
    if (!*name)
    {
        a_thread->GetMachine()->GetLog().LogEntry("Invalid File Name");
        return GM_EXCEPTION;
    }
    std::string path;
    if (!UserPath(a_thread, name, path))
        return GM_EXCEPTION;
    // The previous file is closed only after all arguments have passed, so a call that raises an
    // exception leaves it open. If the open itself fails, the script gets 0 and the previous file
    // is already closed.
    file->Close();
    const File::FileMode fileMode = text ? File::Text : File::Binary;
    const bool opened = readOnly ? file->OpenForRead(path.c_str(), fileMode)
                                 : file->OpenForWrite(path.c_str(), fileMode, append != 0);
    a_thread->PushInt(opened ? 1 : 0);
    return GM_OK;
}

int gmfFileClose(gmThread* a_thread)
{
    GM_FILE_THIS(file);
    file->Close();
    return GM_OK;
}

int gmfFileIsOpen(gmThread* a_thread)
{
    GM_FILE_THIS(file);
    a_thread->PushInt(file->IsOpen() ? 1 : 0);
    return GM_OK;
}

int gmfFileSeek(gmThread* a_thread)
{
    GM_FILE_THIS(file);
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_INT_PARAM(position, 0);
    // A closed file or a negative position is ignored without an error; cast to uint64_t, a
    // negative position would turn into a huge offset.
    if (file->IsOpen() && position >= 0)
        file->Seek(static_cast<uint64_t>(position));
    return GM_OK;
}

int gmfFileTell(gmThread* a_thread)
{
    GM_FILE_THIS(file);
    a_thread->PushInt(file->IsOpen() ? static_cast<int>(file->Tell()) : -1);
    return GM_OK;
}

int gmfFileEndOfFile(gmThread* a_thread)
{
    GM_FILE_THIS(file);
    // A closed file counts as being at its end, so a script loop that reads until EndOfFile stops
    // even when the open failed.
    a_thread->PushInt(!file->IsOpen() || file->EndOfFile() ? 1 : 0);
    return GM_OK;
}

int gmfFileSize(gmThread* a_thread)
{
    GM_FILE_THIS(file);
    a_thread->PushInt(file->IsOpen() ? static_cast<int>(file->FileLength()) : -1);
    return GM_OK;
}

int gmfFileFlush(gmThread* a_thread)
{
    // Flush is reached only for an open file; a closed one gives 0, the same as a failed flush.
    GM_FILE_THIS(file);
    a_thread->PushInt(file->IsOpen() && file->Flush() ? 1 : 0);
    return GM_OK;
}

int gmfReadInt(gmThread* a_thread)
{
    GM_FILE_THIS(file);
    uint32_t value;
    // The 32 bits are reinterpreted as signed, so 0xFFFFFFFF reaches the script as -1. A failed
    // read gives null, which a script can tell from a stored 0.
    if (file->ReadInt32(value))
        a_thread->PushInt(static_cast<int>(value));
    else
        a_thread->PushNull();
    return GM_OK;
}

int gmfReadShort(gmThread* a_thread)
{
    GM_FILE_THIS(file);
    uint16_t value;
    // The value is widened unsigned: 0xFFFF gives 65535, not -1.
    if (file->ReadInt16(value))
        a_thread->PushInt(value);
    else
        a_thread->PushNull();
    return GM_OK;
}

int gmfReadByte(gmThread* a_thread)
{
    GM_FILE_THIS(file);
    uint8_t value;
    // Bytes arrive as 0 to 255, and null marks a failed read.
    if (file->ReadInt8(value))
        a_thread->PushInt(value);
    else
        a_thread->PushNull();
    return GM_OK;
}

int gmfReadFloat(gmThread* a_thread)
{
    GM_FILE_THIS(file);
    float value;
    if (file->ReadFloat(value))
        a_thread->PushFloat(value);
    else
        a_thread->PushNull();
    return GM_OK;
}

int gmfReadString(gmThread* a_thread)
{
    GM_FILE_THIS(file);
    std::string value;
    // The length is passed along with the text instead of being measured from it. An empty string
    // that was read is thus distinct from the null of a failed read.
    if (file->ReadString(value))
        a_thread->PushNewString(value.c_str(), static_cast<int>(value.size()));
    else
        a_thread->PushNull();
    return GM_OK;
}

int gmfReadLine(gmThread* a_thread)
{
    GM_FILE_THIS(file);
    std::string value;
    if (file->ReadLine(value))
        a_thread->PushNewString(value.c_str(), static_cast<int>(value.size()));
    else
        a_thread->PushNull();
    return GM_OK;
}

// Common body of Write and WriteLine. Arguments are written in order, and the script gets 1 only
// if every write succeeded. A failed write does not stop the ones after it, but an argument of a
// wrong type raises an exception, with the earlier arguments already written.
int WriteValues(gmThread* a_thread, bool a_lineBreak)
{
    GM_FILE_THIS(file);
    GM_CHECK_NUM_PARAMS(1);
    bool allWritten = true;
    // System.NewLine is accepted in text mode only; for a binary file it falls through to the type
    // error below.
    const bool text = file->IsTextMode();
    for (int i = 0; i < a_thread->GetNumParams(); ++i)
    {
        const gmVariable& value = a_thread->Param(i);
        bool written;
        if (value.IsString())
        {
            written = file->WriteString(value.GetCStringSafe(""));
        }
        else if (value.IsFloat())
            written = file->WriteFloat(value.m_value.m_float);
        else if (value.IsInt())
            written = file->WriteInt32(static_cast<uint32_t>(value.m_value.m_int), true);
        else if (text && value.m_type == GM_NEWLINE && GM_NEWLINE != GM_NULL)
            written = file->WriteNewLine();
        else
        {
            a_thread->GetMachine()->GetLog().LogEntry("Expected int, float, or string");
            return GM_EXCEPTION;
        }
        allWritten = allWritten && written;
    }
    // WriteNewLine stands on the left of && so that the line break is still attempted when an
    // earlier write failed.
    if (a_lineBreak)
        allWritten = file->WriteNewLine() && allWritten;
    a_thread->PushInt(allWritten ? 1 : 0);
    return GM_OK;
}

int gmfWrite(gmThread* a_thread)
{
    return WriteValues(a_thread, false);
}

int gmfWriteLine(gmThread* a_thread)
{
    return WriteValues(a_thread, true);
}

// ---- System ----------------------------------------------------------------------

int gmfFileExists(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_STRING_PARAM(name, 0);
    std::string path;
    // With the last argument true, "/a.txt" is looked up from the library's file root, while
    // "a.txt" is looked up under "user/".
    if (!UserPath(a_thread, name, path, true))
        return GM_EXCEPTION;
    a_thread->PushInt(FileSystem::FileExists(filePath("%s", path.c_str())) ? 1 : 0);
    return GM_OK;
}

int gmfFileDelete(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_STRING_PARAM(name, 0);
    std::string path;
    // Unlike FileExists and FileEnumerate, a leading "/" does not leave the user folder here, so a
    // script can delete only below "user/".
    if (!UserPath(a_thread, name, path))
        return GM_EXCEPTION;
    a_thread->PushInt(FileSystem::FileDelete(filePath("%s", path.c_str())) ? 1 : 0);
    return GM_OK;
}

// Copies each name into the vector passed as a_data; PHYSFS_ENUM_OK asks for the next entry.
PHYSFS_EnumerateCallbackResult CollectEntry(void* a_data, const char*, const char* a_name)
{
    static_cast<std::vector<std::string>*>(a_data)->push_back(a_name);
    return PHYSFS_ENUM_OK;
}

// true when a mounted source holds the entry and its real path is no folder; the
// path below a mount point is taken from the source's own folder
bool IsRealFile(const std::string& a_virtualPath)
{
    const std::filesystem::path realPath = FileSystem::GetRealPath(a_virtualPath);
    if (realPath.empty())
        return false;
    try
    {
        // is_directory throws when the path's status cannot be read; the handler logs that and the
        // entry then counts as no file.
        return !std::filesystem::is_directory(realPath);
    }
    catch (const std::exception& e)
    {
        LOGCRIT("Filesystem Exception: " << e.what());
        SOFTASSERT_ONCE(false, "Filesystem: %s", e.what());
        return false;
    }
}

// the callback runs for each file of the folder, after the listing is complete
void ScriptEnumerateCallback(gmMachine* a_machine, gmFunctionObject* a_callback,
                             const std::string& a_folder)
{
    // Names are gathered first so that no script code runs inside the PhysFS enumeration; a
    // callback may itself create, delete or list files.
    std::vector<std::string> names;
    if (FileSystem::IsStarted())
        PHYSFS_enumerate(a_folder.c_str(), CollectEntry, &names);
    // Keeps the function object from being garbage collected while the loop runs script code
    // between its uses.
    gmGCRoot<gmFunctionObject> callback(a_callback, a_machine);
    for (const std::string& name : names)
    {
        const std::string path = filePath("%s/%s", a_folder.c_str(), name.c_str()).c_str();
        // Checked right before each call, so a file that an earlier callback deleted is skipped,
        // as are folders.
        if (!IsRealFile(path) || !callback.Resolve())
            continue;
        gmCall call;
        // The callback runs with null as its "this" and gets the whole virtual path, such as
        // "user/logs/a.txt" for the folder "logs", not the bare name.
        if (call.BeginFunction(a_machine, callback.Resolve(), gmVariable::s_null, false, 0))
        {
            call.AddParamString(path.c_str());
            call.End();
        }
    }
}

int gmfFileEnumerate(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(2);
    GM_CHECK_STRING_PARAM(folder, 0);
    GM_CHECK_FUNCTION_PARAM(callback, 1);
    std::string path;
    if (!UserPath(a_thread, folder, path, true))
        return GM_EXCEPTION;
    ScriptEnumerateCallback(a_thread->GetMachine(), callback, path);
    // The result is a constant 0, not the number of files found.
    a_thread->PushInt(0);
    return GM_OK;
}

int gmfSystemTime(gmThread* a_thread)
{
    // The format is optional, so there is no parameter count check; null selects
    // DefaultTimeFormat, and any other type except string is an exception.
    const gmVariable& format = a_thread->Param(0);
    if (!format.IsNull() && !format.IsString())
    {
        gmMachine* machine = a_thread->GetMachine();
        machine->GetLog().LogEntry("expecting param %d as %s, got %s", 0, "string",
                                   machine->GetTypeName(format.m_type));
        return GM_EXCEPTION;
    }
    char text[256] = "";
    const time_t now = time(nullptr);
    struct tm local;
    // a text that does not fit leaves the buffer undefined: give the empty text
    if (!localtime_r(&now, &local) ||
        !strftime(text, sizeof(text),
                  format.IsString() ? format.GetCStringSafe("") : DefaultTimeFormat, &local))
        text[0] = 0;
    a_thread->PushNewString(text);
    return GM_OK;
}

int gmfCopyToClipboard(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_STRING_PARAM(text, 0);
    (void)text;
    a_thread->PushInt(0);
    return GM_OK;
}
} // namespace

// ---- File binding ------------------------------------------------------------------

File* gmFile::Constructor(gmThread*)
{
    return new File;
}

// Frees the File that Constructor allocated for the script object; deleting null does nothing.
void gmFile::Destructor(File* a_file)
{
    delete a_file;
}

// Shows the File's address; snprintf cuts the text to the buffer's length.
void gmFile::AsString(File* a_file, char* a_buffer, int a_length)
{
    snprintf(a_buffer, static_cast<size_t>(a_length), "%p", static_cast<void*>(a_file));
}

void gmFile::registerFunctions(gmMachine* a_machine)
{
    static const gmFunctionEntry methods[] = {
        {"Open", gmfFileOpen, nullptr},         {"Close", gmfFileClose, nullptr},
        {"IsOpen", gmfFileIsOpen, nullptr},     {"Seek", gmfFileSeek, nullptr},
        {"Tell", gmfFileTell, nullptr},         {"EndOfFile", gmfFileEndOfFile, nullptr},
        {"FileSize", gmfFileSize, nullptr},     {"Flush", gmfFileFlush, nullptr},
        {"ReadInt", gmfReadInt, nullptr},       {"ReadShort", gmfReadShort, nullptr},
        {"ReadByte", gmfReadByte, nullptr},     {"ReadFloat", gmfReadFloat, nullptr},
        {"ReadString", gmfReadString, nullptr}, {"ReadLine", gmfReadLine, nullptr},
        {"Write", gmfWrite, nullptr},           {"WriteLine", gmfWriteLine, nullptr},
    };
    // Attaches the methods to the File type's id, so that id must be assigned before this runs.
    a_machine->RegisterTypeLibrary(gmFileType::m_gmType, methods,
                                   static_cast<int>(sizeof(methods) / sizeof(methods[0])));
}

void gmBindSystemLib(gmMachine* a_machine)
{
    // Created first because the NewLine object below is allocated with this type id.
    GM_NEWLINE = a_machine->CreateUserType("NewLine");
    static const gmFunctionEntry systemLib[] = {
        {"FileExists", gmfFileExists, nullptr},           {"FileDelete", gmfFileDelete, nullptr},
        {"FileEnumerate", gmfFileEnumerate, nullptr},     {"Time", gmfSystemTime, nullptr},
        {"CopyToClipboard", gmfCopyToClipboard, nullptr},
    };
    // The 5 must match the number of rows in systemLib; change both together.
    a_machine->RegisterLibrary(systemLib, 5, "System");
    // The "System" table is looked up only after RegisterLibrary has been given that name.
    gmTableObject* system = a_machine->GetGlobals()->Get(a_machine, "System").GetTableObjectSafe();
    // The object carries a null pointer, as WriteValues looks only at its type.
    if (system)
        system->Set(a_machine, "NewLine",
                    gmVariable(a_machine->AllocUserObject(nullptr, GM_NEWLINE)));
    gmFileType::Initialise(a_machine, false);
}
