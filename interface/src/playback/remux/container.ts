import {
  ADTS,
  FLAC,
  HLS,
  Input,
  MATROSKA,
  MP3,
  MP4,
  MPEG_TS,
  OGG,
  QTFF,
  UnsupportedInputFormatError,
  WAVE,
  WEBM,
  type InputFormat,
  type Source,
} from 'mediabunny';
import { RemuxError } from './remuxError';

// Every container the kit reads, in the order they are tried; the first to recognise the input
// names it. WebM comes after Matroska but is told apart by its document type, not by the order.
const CONTAINERS: InputFormat[] = [HLS, MP4, QTFF, MATROSKA, WEBM, WAVE, OGG, FLAC, MP3, ADTS, MPEG_TS];

export function openMedia(source: Source): Input {
  return new Input({ source, formats: CONTAINERS });
}

// The container of the input; a body none of them recognises (an error page answered with a
// success status, say) is not media at all.
export async function containerOf(input: Input): Promise<InputFormat> {
  try {
    return await input.getFormat();
  } catch (error) {
    if (error instanceof UnsupportedInputFormatError) throw new RemuxError('Unrecognised container');
    throw error;
  }
}
