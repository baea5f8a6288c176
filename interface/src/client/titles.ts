import { asRecord, type JsonRecord } from './recordChecks';

// The title record every catalogue reader shares. The mapper is lenient on purpose: a wrong or
// missing member becomes a default and no title is ever rejected.
export type TitleType = 'movie' | 'series';
export type AudioType = 'dubbed' | 'subtitled' | 'original';

export interface Genre {
  slug: string;
  name: string;
}

export interface Person {
  id: string;
  slug: string;
  name: string;
  originalName: string | null;
  imageUrl: string | null;
  role: string | null;
  characterName: string | null;
}

export interface SubtitleTrack {
  id: string;
  label: string;
  language: string;
  playbackUrl: string;
  isDefault: boolean;
  offsetMs: number;
}

export interface MediaFile {
  id: string;
  downloadUrl: string;
  sizeBytes: number | null;
  subtitles: SubtitleTrack[];
}

export interface FileGroup {
  title: string;
  files: MediaFile[];
}

export interface QualityOption {
  quality: string;
  titles: FileGroup[];
}

export interface AudioVariant {
  audioType: AudioType;
  qualities: QualityOption[];
}

export interface Episode {
  episode: number;
  audioVariants: AudioVariant[];
}

export interface Season {
  season: number;
  episodes: Episode[];
}

interface TitleFields {
  id: string;
  slug: string;
  title: string;
  persianTitle: string | null;
  originalTitle: string | null;
  tagline: string | null;
  overview: string | null;
  releaseDate: string | null;
  durationMinutes: number | null;
  imdbRating: number | null;
  imdbVotes: number | null;
  ageRating: string | null;
  countries: string[];
  hasPersianDub: boolean;
  hasPersianSubtitle: boolean;
  posterUrl: string | null;
  backdropUrl: string | null;
  genres: Genre[];
  actors: Person[];
  directors: Person[];
  writers: Person[];
}

export interface Film extends TitleFields {
  type: 'movie';
  downloads: AudioVariant[];
}

export interface Series extends TitleFields {
  type: 'series';
  downloads: Season[];
}

export type Title = Film | Series;

export const SUBTITLE_DEFAULT_LABEL = 'زیرنویس';
const SUBTITLE_DEFAULT_LANGUAGE = 'fa';

export function asText(value: unknown): string | null {
  return typeof value === 'string' ? value : null;
}

export function asNumber(value: unknown): number | null {
  return typeof value === 'number' ? value : null;
}

export function asList(value: unknown): unknown[] {
  return Array.isArray(value) ? value : [];
}

export function asFlag(value: unknown): boolean {
  return value === true;
}

// Every element passes the object coercion first, so a null or scalar element becomes a record of defaults.
function mapEach<T>(value: unknown, map: (record: JsonRecord) => T): T[] {
  return asList(value).map((element) => map(asRecord(element)));
}

function mapGenre(raw: JsonRecord): Genre {
  return { slug: asText(raw.slug) ?? '', name: asText(raw.name) ?? '' };
}

function mapPerson(raw: JsonRecord): Person {
  return {
    id: asText(raw.id) ?? '',
    slug: asText(raw.slug) ?? '',
    name: asText(raw.name) ?? '',
    originalName: asText(raw.original_name),
    imageUrl: asText(raw.image_url),
    role: asText(raw.role),
    characterName: asText(raw.character_name),
  };
}

function mapSubtitle(raw: JsonRecord): SubtitleTrack {
  return {
    id: asText(raw.id) ?? '',
    label: asText(raw.label) ?? SUBTITLE_DEFAULT_LABEL,
    language: asText(raw.language) ?? SUBTITLE_DEFAULT_LANGUAGE,
    playbackUrl: asText(raw.playback_url) ?? asText(raw.download_url) ?? '',
    isDefault: asFlag(raw.is_default),
    offsetMs: asNumber(raw.offset_ms) ?? 0,
  };
}

function mapFile(raw: JsonRecord): MediaFile {
  return {
    id: asText(raw.id) ?? '',
    downloadUrl: asText(raw.download_url) ?? '',
    sizeBytes: asNumber(raw.size_bytes),
    subtitles: mapEach(raw.subtitles, mapSubtitle),
  };
}

function mapFileGroup(raw: JsonRecord): FileGroup {
  return { title: asText(raw.title) ?? '', files: mapEach(raw.files, mapFile) };
}

function mapQuality(raw: JsonRecord): QualityOption {
  return { quality: asText(raw.quality) ?? '', titles: mapEach(raw.titles, mapFileGroup) };
}

function mapAudioType(value: unknown): AudioType {
  return value === 'dubbed' || value === 'subtitled' ? value : 'original';
}

function mapAudioVariant(raw: JsonRecord): AudioVariant {
  return { audioType: mapAudioType(raw.audio_type), qualities: mapEach(raw.qualities, mapQuality) };
}

function mapEpisode(raw: JsonRecord): Episode {
  return { episode: asNumber(raw.episode) ?? 0, audioVariants: mapEach(raw.audio_variants, mapAudioVariant) };
}

function mapSeason(raw: JsonRecord): Season {
  return { season: asNumber(raw.season) ?? 0, episodes: mapEach(raw.episodes, mapEpisode) };
}

export function mapTitle(raw: unknown): Title {
  const record = asRecord(raw);
  const fields: TitleFields = {
    id: asText(record.id) ?? '',
    slug: asText(record.slug) ?? '',
    title: asText(record.title) ?? '',
    persianTitle: asText(record.persian_title),
    originalTitle: asText(record.original_title),
    tagline: asText(record.tagline),
    overview: asText(record.overview),
    releaseDate: asText(record.release_date),
    durationMinutes: asNumber(record.duration_minutes),
    imdbRating: asNumber(record.imdb_rating),
    imdbVotes: asNumber(record.imdb_votes),
    ageRating: asText(record.age_rating),
    countries: asList(record.countries).filter((country): country is string => typeof country === 'string'),
    hasPersianDub: asFlag(record.has_persian_dub),
    hasPersianSubtitle: asFlag(record.has_persian_subtitle),
    posterUrl: asText(record.poster_url),
    backdropUrl: asText(record.backdrop_url),
    genres: mapEach(record.genres, mapGenre),
    actors: mapEach(record.actors, mapPerson),
    directors: mapEach(record.directors, mapPerson),
    writers: mapEach(record.writers, mapPerson),
  };
  if (record.type === 'series') return { ...fields, type: 'series', downloads: mapEach(record.downloads, mapSeason) };
  return { ...fields, type: 'movie', downloads: mapEach(record.downloads, mapAudioVariant) };
}

// The name shown to the user.
export function shownTitle(title: Pick<Title, 'title' | 'persianTitle'>): string {
  return title.persianTitle ? title.persianTitle : title.title;
}
