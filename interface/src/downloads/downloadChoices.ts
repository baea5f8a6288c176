import { API_BASE_URL } from '../client/config';
import type { AudioType, AudioVariant, MediaFile, Title } from '../client/titles';
import { AUDIO_LABELS } from '../playback/playbackOptions';

// One downloadable file of a title.
export interface DownloadChoice {
  audioLabel: string;
  audioType: AudioType;
  file: MediaFile;
  label: string;
  quality: string;
}

const SERVICE_ORIGIN = API_BASE_URL.replace(/\/api\/v1$/, '');
const KNOWN_EXTENSIONS = /\.(mp4|mkv|webm|mov|m4v|avi)$/i;

// Unlike the watch screen, an episode the tree lacks offers nothing rather than the first one.
function audioVariantsOf(title: Title, season: number | undefined, episode: number | undefined): AudioVariant[] {
  if (title.type === 'movie') return title.downloads;
  const chosenSeason = title.downloads.find((entry) => entry.season === season);
  return chosenSeason?.episodes.find((entry) => entry.episode === episode)?.audioVariants ?? [];
}

export function getDownloadChoices(title: Title, season?: number, episode?: number): DownloadChoice[] {
  return audioVariantsOf(title, season, episode).flatMap((variant) =>
    variant.qualities.flatMap((quality) =>
      quality.titles.flatMap((group) =>
        group.files.map((file) => ({
          audioLabel: AUDIO_LABELS[variant.audioType],
          audioType: variant.audioType,
          file,
          label: `${quality.quality} · ${AUDIO_LABELS[variant.audioType]}`,
          quality: quality.quality,
        })),
      ),
    ),
  );
}

// Here the scheme is matched in any letter case.
export function absoluteDownloadAddress(address: string): string {
  if (/^https?:\/\//i.test(address)) return address;
  return `${SERVICE_ORIGIN}${address.startsWith('/') ? '' : '/'}${address}`;
}

// Letters and digits of any script, full stops, underscores and hyphens: no path separator, no
// control character, nothing the downloads folder or its address would have to escape.
const UNNAMED_RUNS = /[^\p{L}\p{N}._-]+/gu;
// The folder takes names of at most 255 bytes: 160 for the slug leaves room for every other part.
const SLUG_MAX_BYTES = 160;

function utf8Length(character: string): number {
  const point = character.codePointAt(0) ?? 0;
  return point < 0x80 ? 1 : point < 0x800 ? 2 : point < 0x10000 ? 3 : 4;
}

function firstCharacters(text: string, count: number, maxBytes = Infinity): string {
  let kept = '';
  let bytes = 0;
  for (const character of Array.from(text).slice(0, count)) {
    bytes += utf8Length(character);
    if (bytes > maxBytes) break;
    kept += character;
  }
  return kept;
}

// Seasons and episodes are whole numbers; anything else the service sends reads as 00.
function twoDigits(value: number): string {
  return Number.isSafeInteger(value) && value >= 0 ? String(value).padStart(2, '0') : '00';
}

export function buildDownloadFilename(slug: string, choice: DownloadChoice, season?: number, episode?: number): string {
  // A name starting with a full stop would be hidden, and the folder refuses it.
  const slugText = slug.replace(UNNAMED_RUNS, '-').replace(/^\.+/, '');
  const slugPart = firstCharacters(slugText, 80, SLUG_MAX_BYTES) || 'cinavo';
  const episodePart =
    season !== undefined && episode !== undefined ? `-S${twoDigits(season)}E${twoDigits(episode)}` : '';
  const qualityPart = firstCharacters(choice.quality.replace(/[^A-Za-z0-9]+/g, '-'), 20) || 'video';
  const idPart = Array.from(choice.file.id).slice(-8).join('').replace(UNNAMED_RUNS, '-');
  const path = choice.file.downloadUrl.split('?')[0] ?? '';
  const extension = KNOWN_EXTENSIONS.exec(path)?.[1]?.toLowerCase() ?? 'mp4';
  return `${slugPart}${episodePart}-${qualityPart}-${idPart}.${extension}`;
}

const GIGABYTE = 1_073_741_824;
const MEGABYTE = 1_048_576;
const gigabytes = new Intl.NumberFormat('fa-IR', { maximumFractionDigits: 1 });
const megabytes = new Intl.NumberFormat('fa-IR', { maximumFractionDigits: 0 });

export function formatFileSize(bytes: number | null | undefined): string {
  if (bytes === null || bytes === undefined || !(bytes > 0)) return 'حجم نامشخص';
  const inGigabytes = bytes / GIGABYTE;
  if (inGigabytes >= 1) return `${gigabytes.format(inGigabytes)} گیگابایت`;
  return `${megabytes.format(Math.max(1, Math.round(bytes / MEGABYTE)))} مگابایت`;
}
