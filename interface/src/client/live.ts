import { API_BASE_URL } from './config';
import { withinPageSize } from './pageSize';
import { encodedSegment } from './pathSegments';
import { isNumber, isRecord, textOrNull, type JsonRecord } from './recordChecks';
import { apiRequest } from './transport';

export interface LiveCategory {
  id: string;
  slug: string;
  name: string;
}

export interface LiveStream {
  id: string;
  quality: string | null;
  label: string | null;
  isPrimary: boolean;
}

export interface LiveChannel {
  id: string;
  slug: string;
  name: string;
  logoUrl: string | null;
  countryCode: string | null;
  isFeatured: boolean;
  categories: LiveCategory[];
  streams: LiveStream[];
}

export interface LiveChannelPage {
  items: LiveChannel[];
  pagination: { currentPage: number; perPage: number; lastPage: number; total: number; hasMore: boolean };
}

export const LIVE_PAGE_SIZE = 48;

export const LIVE_TEXTS = {
  invalidResponse: 'پاسخ تلویزیون معتبر نیست.',
  invalidLists: 'دسته‌بندی یا پخش‌های شبکه معتبر نیست.',
  invalidField: (field: string) => `فیلد ${field} شبکه معتبر نیست.`,
};

export const liveKeys = {
  categories: () => ['live-tv-categories'] as const,
  channels: (category: string | undefined, search: string) => ['live-channels', category, search] as const,
  channel: (slug: string) => ['live-channel', slug] as const,
};

// A map, so a slug such as "constructor" finds nothing inherited.
const CATEGORY_NAMES = new Map<string, string>(
  Object.entries({
    animation: 'انیمیشن',
    auto: 'خودرو',
    business: 'اقتصاد',
    classic: 'کلاسیک',
    comedy: 'کمدی',
    cooking: 'آشپزی',
    culture: 'فرهنگ',
    documentary: 'مستند',
    education: 'آموزشی',
    entertainment: 'سرگرمی',
    family: 'خانواده',
    general: 'عمومی',
    interactive: 'تعاملی',
    kids: 'کودک',
    children: 'کودک',
    legislative: 'مجلس',
    lifestyle: 'سبک زندگی',
    movies: 'فیلم',
    movie: 'فیلم',
    music: 'موسیقی',
    news: 'اخبار',
    outdoor: 'فضای باز',
    public: 'سراسری',
    relax: 'آرامش',
    religious: 'مذهبی',
    science: 'علمی',
    series: 'سریال',
    shop: 'خرید',
    sports: 'ورزشی',
    sport: 'ورزشی',
    travel: 'گردشگری',
    weather: 'هواشناسی',
  }),
);

function nameKey(text: string): string {
  return text.toLowerCase().replace(/[_\s]+/g, '-');
}

// The slug is tried first, then the service's own name; an unknown category keeps that name.
export function persianCategoryName(slug: string, name: string): string {
  return CATEGORY_NAMES.get(nameKey(slug)) ?? CATEGORY_NAMES.get(nameKey(name)) ?? name;
}

function record(raw: unknown): JsonRecord {
  if (!isRecord(raw)) throw new Error(LIVE_TEXTS.invalidResponse);
  return raw;
}

function requiredText(raw: JsonRecord, member: string, shownAs = member): string {
  const value = raw[member];
  if (typeof value !== 'string') throw new Error(LIVE_TEXTS.invalidField(shownAs));
  return value;
}

export function mapLiveCategory(raw: unknown): LiveCategory {
  const fields = record(raw);
  const slug = requiredText(fields, 'slug');
  const name = requiredText(fields, 'name');
  const id = requiredText(fields, 'id');
  return { id, slug, name: persianCategoryName(slug, name) };
}

function mapLiveStream(raw: unknown): LiveStream {
  const fields = record(raw);
  return {
    id: requiredText(fields, 'id', 'stream.id'),
    quality: textOrNull(fields.quality),
    label: textOrNull(fields.label),
    isPrimary: fields.is_primary === true,
  };
}

export function mapLiveChannel(raw: unknown): LiveChannel {
  const fields = record(raw);
  if (!Array.isArray(fields.categories) || !Array.isArray(fields.streams)) throw new Error(LIVE_TEXTS.invalidLists);
  const id = requiredText(fields, 'id');
  const slug = requiredText(fields, 'slug');
  const name = requiredText(fields, 'name');
  const categories = fields.categories.map(mapLiveCategory);
  const streams = fields.streams.map(mapLiveStream);
  return {
    id,
    slug,
    name,
    logoUrl: textOrNull(fields.logo_url),
    countryCode: textOrNull(fields.country_code),
    isFeatured: fields.is_featured === true,
    categories,
    streams,
  };
}

function mapList<T>(data: unknown, map: (raw: unknown) => T, pageSize = Infinity): T[] {
  if (!Array.isArray(data)) throw new Error(LIVE_TEXTS.invalidResponse);
  return withinPageSize(data, pageSize).map(map);
}

export function liveChannelsQuery(params: { category?: string; search?: string; page?: number }): string {
  const query = new URLSearchParams({ page: String(params.page ?? 1), per_page: String(LIVE_PAGE_SIZE) });
  if (params.category) query.set('category', params.category);
  if (params.search) query.set('q', params.search);
  return query.toString();
}

export async function getLiveChannels(params: {
  category?: string;
  search?: string;
  page?: number;
}): Promise<LiveChannelPage> {
  const { data, meta } = await apiRequest(`live-channels?${liveChannelsQuery(params)}`);
  const page = meta ?? {};
  const currentPage = isNumber(page.current_page) ? page.current_page : (params.page ?? 1);
  const lastPage = isNumber(page.last_page) ? page.last_page : currentPage;
  return {
    items: mapList(data, mapLiveChannel, LIVE_PAGE_SIZE),
    pagination: {
      currentPage,
      perPage: LIVE_PAGE_SIZE,
      lastPage,
      total: isNumber(page.total) ? page.total : 0,
      hasMore: currentPage < lastPage,
    },
  };
}

export async function getLiveCategories(): Promise<LiveCategory[]> {
  const { data } = await apiRequest('live-channels/categories');
  return mapList(data, mapLiveCategory);
}

export async function getLiveChannel(slug: string): Promise<LiveChannel> {
  const { data } = await apiRequest(`live-channels/${encodedSegment(slug)}`);
  return mapLiveChannel(data);
}

// The service relays every stream through its own proxy; the player sends no headers.
export function liveStreamAddress(stream: LiveStream): string {
  return `${API_BASE_URL}/live-streams/${encodeURIComponent(stream.id)}/proxy`;
}
