import { Target } from 'mediabunny';

const INITIAL_BYTES = 1024 * 1024;

// Memory that the pieces of one maker are written into, one piece at a time. It grows only when a
// piece is larger than every piece before it.
export class PieceMemory {
  bytes = new Uint8Array(INITIAL_BYTES);

  reserve(size: number, kept: number): void {
    if (size <= this.bytes.length) return;
    const larger = new Uint8Array(Math.max(size, this.bytes.length * 2));
    larger.set(this.bytes.subarray(0, kept));
    this.bytes = larger;
  }
}

// The kit's in-memory target grows a new buffer for every piece and copies it once more when the
// piece is finished; on a film that is several times its size in new memory, which cost more than
// the muxing itself. This target writes every piece into the maker's one PieceMemory, which the
// piece is read from until the next one is made. It implements the kit's target contract (the underscored methods its writer
// calls), which the kit keeps out of its typings; the piece maker's tests read every piece back.
export class PieceTarget extends Target {
  private end = 0;

  constructor(private readonly memory: PieceMemory) {
    super();
  }

  _start(): void {}

  _write(data: Uint8Array, position: number): void {
    const end = position + data.byteLength;
    this.memory.reserve(end, this.end);
    // A gap left by a seek reads as zeros, not as the piece before.
    if (position > this.end) this.memory.bytes.fill(0, this.end, position);
    this.memory.bytes.set(data, position);
    this.end = Math.max(this.end, end);
  }

  async _flush(): Promise<void> {}

  async _finalize(): Promise<void> {}

  async _release(): Promise<void> {}

  // The piece as written, in the maker's memory: good until the next piece is written there.
  written(): Uint8Array<ArrayBuffer> {
    return this.memory.bytes.subarray(0, this.end);
  }
}
