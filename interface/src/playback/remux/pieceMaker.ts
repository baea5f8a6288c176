import {
  EncodedAudioPacketSource,
  EncodedPacketSink,
  EncodedVideoPacketSource,
  Mp4OutputFormat,
  Output,
  type AudioCodec,
  type EncodedPacket,
  type Input,
  type VideoCodec,
} from 'mediabunny';
import { FEED } from './feedRules';
import { PieceMemory, PieceTarget } from './pieceTarget';
import { RemuxError } from './remuxError';

const AAC_FRAME_SAMPLES = 1024;

const endOf = (packet: EncodedPacket) => packet.timestamp + packet.duration;

export interface PieceTracks {
  video: { codec: VideoCodec; config: VideoDecoderConfig; sink: EncodedPacketSink };
  audio: { codec: AudioCodec; config: AudioDecoderConfig; sink: EncodedPacketSink; languageCode: string };
}

// The primary tracks with what muxing them needs, and their codec parameters for a MIME type.
export async function openTracks(input: Input): Promise<{ tracks: PieceTracks; codecs: string }> {
  const video = await input.getPrimaryVideoTrack();
  const audio = await input.getPrimaryAudioTrack();
  if (!video || !audio) throw new RemuxError('Missing media track');
  const [videoConfig, audioConfig, videoCodecs, audioCodecs] = await Promise.all([
    video.getDecoderConfig(),
    audio.getDecoderConfig(),
    video.getCodecParameterString(),
    audio.getCodecParameterString(),
  ]);
  if (!video.codec || !audio.codec || !videoConfig || !audioConfig || !videoCodecs || !audioCodecs) {
    throw new RemuxError('Unsupported codec');
  }
  return {
    codecs: `${videoCodecs}, ${audioCodecs}`,
    tracks: {
      video: { codec: video.codec, config: videoConfig, sink: new EncodedPacketSink(video) },
      audio: {
        codec: audio.codec,
        config: audioConfig,
        sink: new EncodedPacketSink(audio),
        languageCode: audio.languageCode,
      },
    },
  };
}

export interface Piece {
  // One complete fragmented MP4: initialisation segment and fragments. It lies in the maker's own
  // memory, so it is good only until the next piece is made: a source buffer copies what it is
  // given when the append starts.
  bytes: Uint8Array<ArrayBuffer>;
  // Media time where the next piece begins (the duration when this is the last piece).
  end: number;
  // Only for the last piece of the file: where its media runs out, the earlier of the two tracks'
  // ends. A file cut short ends well before its duration.
  mediaEnd: number | null;
}

// Packets read ahead of a piece first, then the rest of a forward iteration.
class PacketStream {
  constructor(
    private readonly ahead: EncodedPacket[],
    private readonly rest: AsyncGenerator<EncodedPacket, void>,
  ) {}

  async next(): Promise<EncodedPacket | null> {
    const buffered = this.ahead.shift();
    if (buffered) return buffered;
    const result = await this.rest.next();
    return result.done ? null : result.value;
  }

  // The same iteration with packets already read put back in front of it.
  withAhead(packets: EncodedPacket[]): PacketStream {
    return new PacketStream([...packets, ...this.ahead], this.rest);
  }

  close(): void {
    void this.rest.return(undefined).catch(() => undefined);
  }
}

interface Carry {
  // The media time at which the next piece continues this one's reading.
  time: number;
  video: PacketStream;
  audio: PacketStream;
}

// The audio end is known only once the video has found its end key frame; until then every key
// frame found within the piece's length is a lower bound, which lets the audio keep pace with the
// video through the same stretch of the file.
class PieceEnd {
  private low = -Infinity;
  private final: number | null = null;
  private wake: (() => void) | null = null;

  raise(time: number): void {
    this.low = time;
    this.notify();
  }

  settle(time: number): void {
    this.final = time;
    this.notify();
  }

  async includes(time: number): Promise<boolean> {
    for (;;) {
      if (time <= this.low) return true;
      if (this.final !== null) return time <= this.final;
      await new Promise<void>((resolve) => (this.wake = resolve));
    }
  }

  private notify(): void {
    const wake = this.wake;
    this.wake = null;
    wake?.();
  }
}

// Turns stretches of a Matroska file into fragmented MP4 pieces, from key frame to key frame. A
// linear play-through reads the file forward once: each piece reads on past its end key frame to
// find it, and the next piece starts from what was read ahead instead of looking it up again.
export class PieceMaker {
  private carry: Carry | null = null;
  // The video track's first key frame and the audio track's first packet, each looked up once;
  // undefined until then.
  private firstKey: EncodedPacket | null | undefined;
  private firstAudio: EncodedPacket | null | undefined;
  private readonly audioStep: number | null;
  private readonly memory = new PieceMemory();

  constructor(
    private readonly tracks: PieceTracks,
    private readonly duration: number,
    private readonly isDisposed: () => boolean,
  ) {
    const { codec, config } = tracks.audio;
    this.audioStep = codec === 'aac' ? AAC_FRAME_SAMPLES / config.sampleRate : null;
  }

  // Builds the piece that holds the cursor `from`; null when it was disposed or `abandon` was
  // signalled meanwhile (a seek elsewhere wants a piece of its own). A piece that a seek waits for
  // ends early, at the first key frame at or after `endFrom`.
  async make(from: number, abandon?: AbortSignal, endFrom = Infinity): Promise<Piece | null> {
    const stopped = () => this.isDisposed() || abandon?.aborted === true;
    const { video, audio } = this.tracks;
    const carry = this.takeCarry(from);
    if (this.firstKey === undefined) this.firstKey = await video.sink.getFirstKeyPacket();
    if (this.firstAudio === undefined) this.firstAudio = await audio.sink.getFirstPacket();
    const startKey = carry ? null : await this.startKeyFor(from);
    if (!carry && !startKey) throw new RemuxError('Missing keyframe');

    const target = new PieceTarget(this.memory);
    const output = new Output({ format: new Mp4OutputFormat({ fastStart: 'fragmented' }), target });
    const videoSource = new EncodedVideoPacketSource(video.codec);
    const audioSource = new EncodedAudioPacketSource(audio.codec);
    output.addVideoTrack(videoSource);
    // The language goes along, so the player can name the one audio track it gets.
    output.addAudioTrack(audioSource, { languageCode: audio.languageCode });
    let finalised = false;
    const end = new PieceEnd();
    try {
      await output.start();
      const videoStream = carry?.video ?? new PacketStream([], video.sink.packets(startKey ?? undefined));
      const audioStream = carry ? Promise.resolve(carry.audio) : this.openAudio(startKey);
      const [videoSide, audioSide] = await Promise.allSettled([
        this.addVideo(videoStream, videoSource, end, endFrom, stopped),
        audioStream.then((stream) => this.addAudio(stream, audioSource, end, stopped)),
      ]);
      const ahead = {
        video: videoSide.status === 'fulfilled' ? videoSide.value.ahead : null,
        audio: audioSide.status === 'fulfilled' ? audioSide.value.ahead : null,
      };
      if (videoSide.status === 'rejected' || audioSide.status === 'rejected' || stopped()) {
        ahead.video?.close();
        ahead.audio?.close();
        if (videoSide.status === 'rejected') throw videoSide.reason;
        if (audioSide.status === 'rejected') throw audioSide.reason;
        return null;
      }
      videoSource.close();
      audioSource.close();
      await output.finalize();
      finalised = true;
      if (ahead.video && ahead.audio) {
        this.carry = { time: videoSide.value.end, video: ahead.video, audio: ahead.audio };
      } else {
        ahead.video?.close();
        ahead.audio?.close();
      }
      const { mediaEnd } = videoSide.value;
      return {
        bytes: target.written(),
        end: videoSide.value.end,
        mediaEnd: mediaEnd === null ? null : Math.min(mediaEnd, audioSide.value.end),
      };
    } finally {
      if (!finalised) await output.cancel().catch(() => undefined);
    }
  }

  dispose(): void {
    this.dropCarry();
  }

  private takeCarry(from: number): Carry | null {
    const carry = this.carry;
    this.carry = null;
    if (carry?.time === from) return carry;
    carry?.video.close();
    carry?.audio.close();
    return null;
  }

  private dropCarry(): void {
    this.takeCarry(NaN);
  }

  // Adds the video from the start key frame up to, not including, the end key frame: the last
  // key frame at most FEED.pieceSeconds after the start, else the next one after the start; or an
  // earlier one, the first at or after `endFrom`. Without an end key frame the track ran out, and
  // the piece says where its media ends.
  private async addVideo(
    stream: PacketStream,
    source: EncodedVideoPacketSource,
    end: PieceEnd,
    endFrom: number,
    stopped: () => boolean,
  ): Promise<{ end: number; mediaEnd: number | null; ahead: PacketStream | null }> {
    const read: EncodedPacket[] = [];
    let added = 0;
    let endIndex = -1;
    const addUpTo = async (index: number) => {
      for (; added < index && !stopped(); added++) {
        const packet = read[added];
        if (!packet) continue;
        if (added === 0) await source.add(this.fromZero(packet), { decoderConfig: this.tracks.video.config });
        else await source.add(packet);
      }
    };
    try {
      const first = await stream.next();
      // A piece without video would leave the media source nothing to start from.
      if (!first) throw new RemuxError('Missing keyframe');
      read.push(first);
      const limit = first.timestamp + FEED.pieceSeconds;
      while (!stopped()) {
        const packet = await stream.next();
        if (!packet) break;
        read.push(packet);
        if (packet.type !== 'key' || packet.timestamp <= first.timestamp) continue;
        if (packet.timestamp > limit) {
          if (endIndex < 0) endIndex = read.length - 1;
          break;
        }
        endIndex = read.length - 1;
        if (packet.timestamp >= endFrom) break;
        end.raise(packet.timestamp);
        await addUpTo(endIndex);
      }
      const endKey = endIndex >= 0 ? read[endIndex] : undefined;
      const pieceEnd = endKey ? endKey.timestamp : this.duration;
      end.settle(endKey ? pieceEnd : Infinity);
      await addUpTo(endKey ? endIndex : read.length);
      if (endKey) return { end: pieceEnd, mediaEnd: null, ahead: stream.withAhead(read.slice(endIndex)) };
      stream.close();
      return { end: pieceEnd, mediaEnd: Math.max(...read.map(endOf)), ahead: null };
    } catch (error) {
      end.settle(-Infinity);
      stream.close();
      throw error;
    }
  }

  // The last key frame at or before `from`, else the first; a cursor before the first needs no
  // look-up in the file's index.
  private async startKeyFor(from: number): Promise<EncodedPacket | null> {
    const first = this.firstKey ?? null;
    if (!first || from <= first.timestamp) return first;
    return (await this.tracks.video.sink.getKeyPacket(from)) ?? first;
  }

  // The piece that holds the file's first picture, shown from zero, takes the audio from its first
  // packet too, so that the media starts at zero on both tracks.
  private async openAudio(startKey: EncodedPacket | null): Promise<PacketStream> {
    const sink = this.tracks.audio.sink;
    const fromFirst = !startKey || startKey.timestamp === this.firstKey?.timestamp;
    const start = (fromFirst ? null : await sink.getPacket(startKey.timestamp)) ?? this.firstAudio;
    return new PacketStream([], sink.packets(start ?? undefined));
  }

  // Adds the audio from the last packet at or before the start key frame up to, not including,
  // the last packet at or before the piece's end, so that consecutive pieces meet exactly. Returns
  // the stream positioned at that end packet, where the next piece's audio begins (none when the
  // track ran out), and where the added audio ends.
  private async addAudio(
    stream: PacketStream,
    source: EncodedAudioPacketSource,
    end: PieceEnd,
    stopped: () => boolean,
  ): Promise<{ ahead: PacketStream | null; end: number }> {
    let pending = await stream.next();
    let first = true;
    let reached = -Infinity;
    try {
      while (pending && !stopped()) {
        const next = await stream.next();
        // The last packet of the track ends the piece only when the video has no end key frame.
        const included = next ? await end.includes(next.timestamp) : await end.includes(Infinity);
        if (!included) return { ahead: stream.withAhead(next ? [pending, next] : [pending]), end: reached };
        const added = this.onGrid(pending);
        await source.add(added, first ? { decoderConfig: this.tracks.audio.config } : undefined);
        reached = endOf(added);
        first = false;
        pending = next;
      }
      stream.close();
      return { ahead: null, end: reached };
    } catch (error) {
      stream.close();
      throw error;
    }
  }

  // A file's first picture often comes a few frames after zero (its B-frames' reordering delay), and
  // WebKit's player waits at zero for media that never comes rather than step over the gap; the
  // seek that stepped over it could hang WebKit's media pipeline. So that picture is shown from zero.
  private fromZero(packet: EncodedPacket): EncodedPacket {
    if (packet.timestamp !== this.firstKey?.timestamp || packet.timestamp <= 0) return packet;
    return packet.clone({ timestamp: 0, duration: packet.duration + packet.timestamp });
  }

  // Matroska keeps whole milliseconds, so AAC frame steps alternate between two lengths and the
  // muxer's decode times drift; putting each frame back on its sample grid, anchored on the
  // track's first packet, gives clean fragments.
  private onGrid(packet: EncodedPacket): EncodedPacket {
    const step = this.audioStep;
    const origin = this.firstAudio?.timestamp ?? 0;
    if (step === null) return packet;
    const timestamp = origin + Math.round((packet.timestamp - origin) / step) * step;
    return packet.clone({ timestamp, duration: step });
  }
}
