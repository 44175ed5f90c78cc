/* The KVDownLoad library: decides whether a module file must be replaced, fetches the zipped
 * file from the folder or web address where the application server publishes it, and unpacks
 * it. The library is loaded at run time ("KVDownLoad.dll", the file KVDownLoad.so) and its
 * entry points are looked up by name; this header gives their C signatures. Nothing else is
 * exported.
 *
 * Texts are zero-terminated byte strings; paths are in the system's form (UTF-8, "/"), a "\"
 * in a path or address is read as "/". Results are booleans. Every entry point that takes a
 * reason buffer treats it as KVDL_REASON_SIZE (256) bytes: on failure it holds the reason,
 * cut at 255 bytes and always zero-terminated; on success it holds "". A null buffer is
 * allowed (no reason is given then). Integer out-pointers may be null.
 *
 * Modification stamp. The published version of a file is its modification time, written as
 *   "YYYY/MM/DD hh:nn:ss"            e.g. "2024/03/05 14:07:09"
 * in the local time of the machine that publishes it, seconds truncated, no time-zone mark.
 * "-" or "." are accepted instead of "/" and blanks around the stamp are ignored; any other
 * text is not a stamp. The same format is published by "GetFileList" below, so the server
 * side may use that entry point (or the same format) for its file descriptions:
 *   "<Modify>2024/03/05 14:07:09</Modify><Path>/srv/steward/S_PKG/zkpr42s.dll</Path>"
 *
 * The entry points are safe to call from several threads at once. */
#ifndef KVDOWNLOAD_H
#define KVDOWNLOAD_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KVDL_REASON_SIZE 256
/* Largest file "KVDownLoadFileEx" fetches and largest total "UnZipFilesOrDir" unpacks. */
#define KVDL_MAX_FILE_SIZE (512LL * 1024 * 1024)

/* "CompareFileToDown": true when the local file must be replaced: it does not exist, or the
 * published stamp (format above) differs from the file's own modification stamp. A stamp that
 * is empty or not a stamp means the server publishes no usable version: an existing file is
 * kept (false), a missing one still has to be fetched (true). */
typedef bool (*KvdlCompareProc)(const char* stamp, const char* localPath);

/* "CompareFileToDownEx": the same decision; `reason` (KVDL_REASON_SIZE bytes) says why:
 * "missing", "stamp differs (local ..., published ...)", "current", "no published stamp". */
typedef bool (*KvdlCompareExProc)(const char* stamp, const char* localPath, char* reason);

/* "NeedDownLoad": the decision of "CompareFileToDown" for a whole file description, in the
 * element form ("<Modify>" stamp "</Modify>") or the assignment form ("Modify = '" stamp
 * "'"); a missing closing marker gives an empty stamp. */
typedef bool (*KvdlNeedProc)(const char* description, const char* localPath);

/* "KVDownLoadFileEx": fetches `remotePath` into `localPath`.
 *   owner         a parent window for a progress display: the library shows none; ignored.
 *   baseAddress   put in front of `remotePath` when not empty (a folder or "http://host:port");
 *                 empty: `remotePath` is complete.
 *   agent         the caller's product name, sent in the HTTP "User-Agent" header.
 *   timeout       the time-out in seconds, as decimal text, for the whole transfer (the
 *                 connection gets at most 10 of them); empty or not a positive number: 60.
 *   remotePath    "http://" or "https://" address, or the path of a file in a folder (also
 *                 a mounted network share). A folder path that does not exist as written is
 *                 looked up ignoring case, component by component, since callers may
 *                 lower-case the published path.
 *   localPath     the file to write. It is written under a temporary name beside it and
 *                 renamed at the end, so a failed transfer never leaves a partial file.
 *   size          out: the number of bytes written (0 on failure).
 *   reason        KVDL_REASON_SIZE bytes.
 *   status        out: the HTTP status of the last answer (0 for a folder copy or when no
 *                 answer came).
 *   showProgress  the library shows no progress display; ignored.
 * Fails on: an unknown address scheme, a missing source, an HTTP status other than 2xx, a
 * redirect to another scheme or more than 5 redirects, a time-out, a file larger than
 * KVDL_MAX_FILE_SIZE, and any error reading or writing. */
typedef bool (*KvdlDownloadProc)(const void* owner, const char* baseAddress, const char* agent,
                                 const char* timeout, const char* remotePath, const char* localPath,
                                 int32_t* size, char* reason, int32_t* status,
                                 uint8_t showProgress);

/* "UnZipFilesOrDir": unpacks every entry of the zip file into `targetDir` (created when
 * missing) and puts the number of files written into `count`. Every entry is checked before
 * anything is written; the whole archive is refused when one entry is an absolute path (also
 * "C:..." and "\\server..."), climbs out of the target with "..", is a symbolic link, or
 * would be written through a symbolic link or over a folder already in the target. Each file
 * is written under a temporary name beside its place and renamed over the old file, so a
 * half-written file never replaces one. Folders of the archive are made; file modes of
 * archives made on Unix are kept (read and execute bits), others become 0644. A file gets the
 * modification time of its entry: the extended-timestamp field ("UT", exact seconds) when the
 * entry has one, else the entry's own time (two-second steps). An archive made from the
 * published file with that field therefore unpacks to a file that compares as current. */
typedef bool (*KvdlUnzipProc)(const char* zipPath, const char* targetDir, char* reason,
                              int32_t* count);

/* "UnZipFilesList": like "UnZipFilesOrDir" but only the entries named in `names` (entry
 * names separated by ";", compared exactly); a name that the archive lacks is a failure and
 * nothing is written then. */
typedef bool (*KvdlUnzipListProc)(const char* zipPath, const char* targetDir, const char* names,
                                  char* reason, int32_t* count);

/* "UnZipFilesXML": unpacking by an XML manifest is not supported by this library; it always
 * fails with the reason "UnZipFilesXML is not supported; use UnZipFilesList". */
typedef bool (*KvdlUnzipXmlProc)(const char* zipPath, const char* targetDir, const char* xml,
                                 char* reason, int32_t* count);

/* "GetFileList": the description of one file as the server publishes it,
 * "<Modify>" stamp "</Modify><Path>" path "</Path>", written into `buffer` of `bufferSize`
 * bytes. False (and "" in the buffer when it has room) when the file does not exist or the
 * description does not fit. */
typedef bool (*KvdlFileListProc)(const char* filePath, char* buffer, int32_t bufferSize);

#ifdef __cplusplus
}
#endif

#endif /* KVDOWNLOAD_H */
