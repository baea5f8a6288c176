// Byte ranges of a finished download, read from the host's scheme.

// The Range header for the bytes from `start` up to, not including, `end`.
export function byteRange(start: number, end: number): string {
  return `bytes=${start}-${end - 1}`;
}

// The whole file's size from a Content-Range header ("bytes 0-0/1234", or "bytes */1234" when the
// range lay past the end); null when the header does not say it.
export function sizeOfContentRange(header: string | null): number | null {
  const match = header === null ? null : /^bytes (?:\d+-\d+|\*)\/(\d+)$/.exec(header.trim());
  return match ? Number(match[1]) : null;
}
