// The program's standard output and error for the page: every byte written,
// in order, handed to the page (its session's port) as it is flushed (no line decoding, no
// UTF-8), on a stream that is not a terminal, in the "C" locale, as when the
// desktop program's output is piped. The port gets a view of the program's
// memory, to be read before it returns.

var LibraryViewerStdio = {
  // Replaces the runtime's writer, which decodes UTF-8 lines.
  fd_write__sig: 'iiiii',
  fd_write: function (fd, iov, iovcnt, pnum) {
    var written = 0;
    for (var i = 0; i < iovcnt; i++) {
      var base = HEAPU32[(iov + 8 * i) >> 2];
      var length = HEAPU32[(iov + 8 * i + 4) >> 2];
      var port = Module['session'];
      if (length && port && port.output) port.output(fd, HEAPU8.subarray(base, base + length));
      written += length;
    }
    HEAPU32[pnum >> 2] = written;
    return 0;
  },

  // isatty() asks this: standard output and error are pipes here (WASI has
  // no pipe type; "unknown" is not a terminal), so the program writes its
  // plain bytes.
  fd_fdstat_get__sig: 'iii',
  fd_fdstat_get: function (fd, pbuf) {
    if (fd !== 1 && fd !== 2) return 8; // WASI's EBADF
    HEAPU8[pbuf] = 0; // fs_filetype: WASI's FILETYPE_UNKNOWN
    return 0;
  },

  // The browser's language would make the runtime's LANG a UTF-8 locale.
  $ENV__postset: "ENV['LANG'] = 'C';",
};

mergeInto(LibraryManager.library, LibraryViewerStdio);
