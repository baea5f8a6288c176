import { API_BASE_URL } from '../client/config';
import type { AudioType, AudioVariant, MediaFile, Title } from '../client/titles';
import type { PlayerSource } from './playerSource';

// One playable file of a title, in the order the downloads tree lists them.
export interface PlaybackOption {
  label: string;
  quality: string;
  audio: AudioType;
  audioLabel: string;
  file: MediaFile;
}

export const AUDIO_LABELS: Record<AudioType, string> = {
  dubbed: 'دوبله فارسی',
  subtitled: 'زیرنویس‌دار',
  original: 'زبان اصلی',
};

export interface EpisodeChip {
  season: number;
  episode: number;
  label: string;
}

const SERVICE_ORIGIN = API_BASE_URL.replace(/\/api\/v1$/, '');

// An absent or non-numeric parameter is NaN, which equals no season or episode.
export function routeNumber(value: string | undefined): number {
  return value === undefined ? Number.NaN : Number(value);
}

function audioVariantsOf(title: Title, season: number, episode: number): AudioVariant[] {
  if (title.type === 'movie') return title.downloads;
  const chosenSeason = title.downloads.find((entry) => entry.season === season) ?? title.downloads[0];
  const chosenEpisode = chosenSeason?.episodes.find((entry) => entry.episode === episode) ?? chosenSeason?.episodes[0];
  return chosenEpisode?.audioVariants ?? [];
}

export function buildPlaybackOptions(title: Title | undefined, season: number, episode: number): PlaybackOption[] {
  if (!title) return [];
  return audioVariantsOf(title, season, episode).flatMap((variant) =>
    variant.qualities.flatMap((quality) =>
      quality.titles.flatMap((group) =>
        group.files.map((file) => ({
          label: `${quality.quality} · ${AUDIO_LABELS[variant.audioType]}`,
          quality: quality.quality,
          audio: variant.audioType,
          audioLabel: AUDIO_LABELS[variant.audioType],
          file,
        })),
      ),
    ),
  );
}

export function distinctQualities(options: readonly PlaybackOption[]): string[] {
  return [...new Set(options.map((option) => option.quality))];
}

export function distinctAudioTypes(options: readonly PlaybackOption[]): AudioType[] {
  return [...new Set(options.map((option) => option.audio))];
}

// Keeps the other half of the choice when the list has it; otherwise the first match wins.
function indexPreferring(
  options: readonly PlaybackOption[],
  matches: (option: PlaybackOption) => boolean,
  keeps: (option: PlaybackOption) => boolean,
  current: number,
): number {
  const preferred = options.findIndex((option) => matches(option) && keeps(option));
  if (preferred !== -1) return preferred;
  const any = options.findIndex(matches);
  return any === -1 ? current : any;
}

export function indexForQuality(options: readonly PlaybackOption[], current: number, quality: string): number {
  const audio = options[current]?.audio;
  return indexPreferring(
    options,
    (option) => option.quality === quality,
    (option) => option.audio === audio,
    current,
  );
}

export function indexForAudio(options: readonly PlaybackOption[], current: number, audio: AudioType): number {
  const quality = options[current]?.quality;
  return indexPreferring(
    options,
    (option) => option.audio === audio,
    (option) => option.quality === quality,
    current,
  );
}

export function episodeChips(title: Title): EpisodeChip[] {
  if (title.type !== 'series') return [];
  return title.downloads.flatMap((season) =>
    season.episodes.map((episode) => ({
      season: season.season,
      episode: episode.episode,
      label: `فصل ${season.season}، قسمت ${episode.episode}`,
    })),
  );
}

export function isArchiveFile(file: MediaFile): boolean {
  return file.downloadUrl.includes('/archive/');
}

// Only a lower-case http(s) scheme counts as absolute; anything else hangs off the service origin.
export function absoluteServiceAddress(address: string): string {
  if (address.startsWith('http://') || address.startsWith('https://')) return address;
  return `${SERVICE_ORIGIN}${address.startsWith('/') ? '' : '/'}${address}`;
}

export function candidateSource(
  option: PlaybackOption | undefined,
  mayPlay: boolean,
  token: string | null,
  externalUrl: string | undefined,
): PlayerSource | null {
  if (!option || !mayPlay) return null;
  if (isArchiveFile(option.file)) {
    return externalUrl === undefined ? null : { uri: absoluteServiceAddress(externalUrl), contentType: 'auto' };
  }
  return {
    uri: absoluteServiceAddress(option.file.downloadUrl),
    ...(token ? { headers: { Authorization: `Bearer ${token}` } } : {}),
    contentType: 'auto',
  };
}
