import { persistentStore, STORAGE_KEYS } from '../client/persistentStore';
import { isNumber, isRecord } from '../client/recordChecks';

export interface LocalProgressEntry {
  slug: string;
  title: string;
  position: number;
  duration: number;
  updatedAt: string;
  season?: number;
  episode?: number;
}

const MAX_ENTRIES = 20;

// The profile re-reads it on every visit, since the watch screen writes the store meanwhile.
export const localProgressKeys = {
  entries: () => ['local-progress'] as const,
};

// Entries are written by this client only, but the store outlives releases: anything that does
// not have the shape is left out rather than breaking the screens that list it.
function readEntry(record: unknown): LocalProgressEntry | null {
  if (!isRecord(record)) return null;
  if (typeof record.slug !== 'string' || typeof record.title !== 'string') return null;
  if (!isNumber(record.position) || !isNumber(record.duration)) return null;
  const entry: LocalProgressEntry = {
    slug: record.slug,
    title: record.title,
    position: record.position,
    duration: record.duration,
    updatedAt: typeof record.updatedAt === 'string' ? record.updatedAt : '',
  };
  if (isNumber(record.season)) entry.season = record.season;
  if (isNumber(record.episode)) entry.episode = record.episode;
  return entry;
}

export async function getLocalProgress(): Promise<LocalProgressEntry[]> {
  try {
    const text = await persistentStore.getItem(STORAGE_KEYS.localProgress);
    if (text === null) return [];
    const parsed: unknown = JSON.parse(text);
    if (!Array.isArray(parsed)) return [];
    return parsed.map(readEntry).filter((entry) => entry !== null);
  } catch {
    // An unreadable store reads as an empty list; the next save writes a good one.
    return [];
  }
}

// Newest first, one entry per title, at most 20.
export async function saveLocalProgress(entry: LocalProgressEntry): Promise<void> {
  const kept = (await getLocalProgress()).filter((existing) => existing.slug !== entry.slug);
  const next = [entry, ...kept].slice(0, MAX_ENTRIES);
  await persistentStore.setItem(STORAGE_KEYS.localProgress, JSON.stringify(next));
}
