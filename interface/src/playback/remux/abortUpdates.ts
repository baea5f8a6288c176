// Ends every append still running on an open media source that is being given up. A removal
// cannot be aborted (the call throws InvalidStateError): it ends on its own, and nothing follows it.
export function abortUpdates(source: MediaSource): void {
  if (source.readyState !== 'open') return;
  for (const buffer of Array.from(source.sourceBuffers)) {
    if (!buffer.updating) continue;
    try {
      buffer.abort();
    } catch (error) {
      if (!(error instanceof DOMException && error.name === 'InvalidStateError')) throw error;
    }
  }
}
