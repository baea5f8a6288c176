import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { startPrivateApiServer } from '../client/testing/apiServer';
import { envelope, json, type TestServer } from '../client/testing/testServer';
import { mapTitle, type Title } from '../client/titles';
import { createFakeFileService, type FakeFileService } from './testing/fakeFileService';

type ManagerModule = typeof import('./downloadManager');

let api: TestServer;
let manager: ManagerModule;
let getDownloadChoices: typeof import('./downloadChoices').getDownloadChoices;
let tokenStore: typeof import('../client/tokenStore').tokenStore;
let useAuthStore: typeof import('../shell/authStore').useAuthStore;

beforeAll(async () => {
  api = await startPrivateApiServer();
  manager = await import('./downloadManager');
  ({ getDownloadChoices } = await import('./downloadChoices'));
  ({ tokenStore } = await import('../client/tokenStore'));
  ({ useAuthStore } = await import('../shell/authStore'));
}, 60_000);
afterAll(() => api.close());

const STORAGE_KEY = 'cinavo.downloads.v1';
const INTERRUPTED = 'دانلود متوقف شده است؛ دوباره تلاش کنید.';

const rawFilm = {
  id: '7',
  slug: 'the-kid',
  type: 'movie',
  title: 'The Kid',
  persian_title: 'پسربچه',
  poster_url: '/posters/kid.jpg',
  downloads: [
    {
      audio_type: 'dubbed',
      qualities: [
        {
          quality: '1080p',
          titles: [
            {
              title: 'main',
              files: [
                { id: 'file-aaaa-11111111', download_url: '/media/kid-1080.mkv', size_bytes: 1000 },
                { id: 'file-bbbb-22222222', download_url: '/archive/kid-old.mp4', size_bytes: 500 },
              ],
            },
          ],
        },
      ],
    },
  ],
};
const film: Title = mapTitle(rawFilm);

let files: FakeFileService;
let downloads: ReturnType<ManagerModule['createDownloadManager']>;

// The choices module reads the service address, which the private server sets first.
function choiceAt(index: number) {
  const choice = getDownloadChoices(film)[index];
  if (!choice) throw new Error(`the film has no choice ${String(index)}`);
  return choice;
}
const plain = () => choiceAt(0);
const archive = () => choiceAt(1);

function found(id: string) {
  const item = downloads.findDownload(id);
  if (!item) throw new Error(`no item ${id}`);
  return item;
}

function serveAccess(freeAccess: boolean, subscriptionActive = false) {
  api.on('/api/v1/access-policy', json(200, envelope({ is_free_access_enabled: freeAccess })));
  api.on('/api/v1/subscription', json(200, envelope({ is_active: subscriptionActive })));
  api.on('/api/v1/movies/the-kid', json(200, envelope(rawFilm)));
  api.on(
    '/api/v1/playback/external-files/file-bbbb-22222222',
    json(200, envelope({ url: '/signed/kid-old.mp4?sig=1', expires_at: '2030-01-01T00:00:00Z' })),
  );
}

async function signIn(role: string | null) {
  if (role === null) {
    await tokenStore.clear();
    useAuthStore.setState({ user: null });
    return;
  }
  await tokenStore.set('tok-1');
  useAuthStore.setState({ user: { id: 1, name: 'کاربر', email: 'u@example.com', role } as never });
}

function stored(): unknown[] {
  return JSON.parse(window.localStorage.getItem(STORAGE_KEY) ?? 'null') as unknown[];
}

beforeEach(async () => {
  window.localStorage.clear();
  files = createFakeFileService();
  downloads = manager.createDownloadManager(() => files);
  serveAccess(false, true);
  await signIn('user');
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  api.reset();
});

describe('download states', () => {
  it('starts, reports progress, pauses, resumes from the token and completes', async () => {
    const choice = plain();
    const item = await downloads.enqueueDownload({ title: film, choice: choice });
    expect(item).toMatchObject({
      id: 'file-aaaa-11111111',
      title: 'پسربچه',
      status: 'downloading',
      bytesWritten: 0,
      totalBytes: 1000,
      fileName: 'the-kid-1080p-11111111.mkv',
      localUri: 'cinavo://localhost/__downloads/the-kid-1080p-11111111.mkv',
      audioLabel: 'دوبله فارسی',
    });
    expect(stored()).toEqual([item]);
    expect(files.runs[0]).toEqual({
      request: {
        id: 'file-aaaa-11111111',
        name: 'the-kid-1080p-11111111.mkv',
        url: `${api.origin}/media/kid-1080.mkv`,
        headers: { Authorization: 'Bearer tok-1' },
        expectedSize: 1000,
      },
      resumeToken: null,
    });

    files.write(item.id, 250, 0);
    expect(downloads.findDownload(item.id)).toMatchObject({ bytesWritten: 250, totalBytes: null });

    await downloads.pauseDownload(item.id);
    expect(downloads.findDownload(item.id)).toMatchObject({
      status: 'paused',
      resumeData: 'token:the-kid-1080p-11111111.mkv:250',
    });
    await downloads.pauseDownload(item.id);

    await downloads.resumeDownload(item.id);
    expect(downloads.findDownload(item.id)?.status).toBe('downloading');
    expect(files.runs[1]?.resumeToken).toBe('token:the-kid-1080p-11111111.mkv:250');
    expect(files.runs[1]?.request.expectedSize).toBe(1000);
    files.write(item.id, 1000, 1000);
    files.finish(item.id);
    await vi.waitFor(() => expect(downloads.findDownload(item.id)?.status).toBe('completed'));
    const done = found(item.id);
    expect(done).toMatchObject({ bytesWritten: 1000, totalBytes: 1000, error: null });
    expect(done.completedAt).not.toBeNull();
    expect(done).not.toHaveProperty('resumeData');
    expect(stored()).toEqual([done]);
  });

  it('starting a running or finished file again returns its item and starts nothing', async () => {
    const choice = plain();
    const [first, second] = await Promise.all([
      downloads.enqueueDownload({ title: film, choice: choice }),
      downloads.enqueueDownload({ title: film, choice: choice }),
    ]);
    expect(second).toBe(first);
    files.finish(first.id);
    await vi.waitFor(() => expect(downloads.findDownload(first.id)?.status).toBe('completed'));
    expect((await downloads.enqueueDownload({ title: film, choice: choice })).status).toBe('completed');
    expect(files.runs).toHaveLength(1);
  });

  it('a failed transfer keeps its message; starting it again replaces the item and its partial file', async () => {
    const choice = plain();
    const other = archive();
    const item = await downloads.enqueueDownload({ title: film, choice: choice });
    await downloads.enqueueDownload({ title: film, choice: other });
    files.write(item.id, 400, 1000);
    files.fail(item.id, 'پاسخ سرور ۵۰۰ بود.');
    await vi.waitFor(() =>
      expect(downloads.findDownload(item.id)).toMatchObject({ status: 'error', error: 'پاسخ سرور ۵۰۰ بود.' }),
    );
    const deleted = vi.spyOn(files, 'deleteFile');
    const again = await downloads.enqueueDownload({ title: film, choice: choice });
    expect(deleted).toHaveBeenCalledWith(item.fileName);
    expect(again).toMatchObject({ status: 'downloading', bytesWritten: 0, error: null });
    expect(downloads.getDownloads()[0]).toBe(again);
    expect(files.runs.at(-1)?.resumeToken).toBeNull();
  });

  it('a failure without words reads the standard message', async () => {
    const choice = plain();
    const item = await downloads.enqueueDownload({ title: film, choice: choice });
    files.fail(item.id, '');
    await vi.waitFor(() =>
      expect(downloads.findDownload(item.id)?.error).toBe('دانلود فایل انجام نشد. دوباره تلاش کنید.'),
    );
  });

  it('removing during a transfer leaves no item, no file and nothing from the late failure', async () => {
    const choice = plain();
    const item = await downloads.enqueueDownload({ title: film, choice: choice });
    files.write(item.id, 300, 1000);
    await downloads.removeDownload(item.id);
    expect(files.isRunning(item.id)).toBe(false);
    expect(files.files.has(item.fileName)).toBe(false);
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(downloads.getDownloads()).toEqual([]);
    expect(stored()).toEqual([]);
  });

  it('a stored download that was running resumes from its stored token after a restart', async () => {
    const choice = plain();
    const item = await downloads.enqueueDownload({ title: film, choice: choice });
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    files.write(item.id, 600, 1000);
    files.write(item.id, 700, 1000);
    vi.advanceTimersByTime(1_000);
    vi.useRealTimers();

    const restarted = manager.createDownloadManager(() => files);
    await restarted.hydrateDownloads();
    expect(restarted.findDownload(item.id)).toMatchObject({ status: 'error', error: INTERRUPTED, bytesWritten: 700 });
    await restarted.resumeDownload(item.id);
    expect(files.runs.at(-1)?.resumeToken).toBe(`token:${item.fileName}:700`);
  });

  it('only a whole listed size goes with a transfer as its expected size', async () => {
    const listed = (sizeBytes: unknown) => {
      const title = mapTitle({
        ...rawFilm,
        downloads: [
          {
            audio_type: 'dubbed',
            qualities: [
              {
                quality: '1080p',
                titles: [
                  { title: 'main', files: [{ id: 'file-size', download_url: '/media/a.mp4', size_bytes: sizeBytes }] },
                ],
              },
            ],
          },
        ],
      });
      const choice = getDownloadChoices(title)[0];
      if (!choice) throw new Error('no choice');
      return { title, choice };
    };
    for (const [sizeBytes, expectedSize] of [
      [500, 500],
      [null, undefined],
      [0, undefined],
      [-1, undefined],
      [1.5, undefined],
      [2 ** 60, undefined],
    ] as const) {
      const item = await downloads.enqueueDownload(listed(sizeBytes));
      expect(files.runs.at(-1)?.request.expectedSize, String(sizeBytes)).toBe(expectedSize);
      await downloads.removeDownload(item.id);
    }
  });

  it('resuming a file the title no longer offers fails and leaves the item as it was', async () => {
    const choice = plain();
    const item = await downloads.enqueueDownload({ title: film, choice: choice });
    await downloads.pauseDownload(item.id);
    api.on('/api/v1/movies/the-kid', json(200, envelope({ ...rawFilm, downloads: [] })));
    await expect(downloads.resumeDownload(item.id)).rejects.toThrow('فایل این فیلم دیگر برای دانلود در دسترس نیست.');
    expect(downloads.findDownload(item.id)?.status).toBe('paused');
    await expect(downloads.resumeDownload('missing')).rejects.toThrow('فایل دانلودی پیدا نشد.');
  });
});

describe('saving', () => {
  it('writes progress at most once a second and any other change at once', async () => {
    const choice = plain();
    const item = await downloads.enqueueDownload({ title: film, choice: choice });
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const writes = vi.spyOn(Storage.prototype, 'setItem');
    for (const written of [100, 200, 300]) files.write(item.id, written, 1000);
    expect(writes).not.toHaveBeenCalled();
    vi.advanceTimersByTime(999);
    expect(writes).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(writes).toHaveBeenCalledTimes(1);
    expect(stored()).toMatchObject([{ bytesWritten: 300 }]);

    files.write(item.id, 400, 1000);
    await downloads.pauseDownload(item.id);
    expect(writes).toHaveBeenCalledTimes(2);
    expect(stored()).toMatchObject([{ status: 'paused', bytesWritten: 400 }]);
    vi.advanceTimersByTime(5_000);
    expect(writes).toHaveBeenCalledTimes(2);
  });
});

describe('loading the stored list', () => {
  const good = {
    id: 'f1',
    slug: 'the-kid',
    title: 'کودک',
    originalTitle: 'The Kid',
    posterUrl: null,
    type: 'series',
    season: 1,
    episode: 2,
    quality: '1080p',
    audioLabel: 'دوبله فارسی',
    fileId: 'f1',
    localUri: 'cinavo://localhost/__downloads/a.mp4',
    fileName: 'a.mp4',
    bytesWritten: 10,
    totalBytes: 10,
    status: 'completed',
    error: null,
    createdAt: '2026-12-01T10:00:00.000Z',
    completedAt: '2026-12-01T10:05:00.000Z',
  };
  const bare = { id: 'f1', fileId: 'f1', localUri: good.localUri };
  // What a damaged store reads as: every field the screens draw of its own type.
  const emptied = {
    ...bare,
    slug: '',
    title: '',
    originalTitle: null,
    posterUrl: null,
    type: 'movie',
    quality: '',
    audioLabel: '',
    fileName: '',
    bytesWritten: 0,
    totalBytes: null,
    createdAt: '',
    completedAt: null,
  };
  const wrongTypes = Object.fromEntries(Object.keys(emptied).map((key) => [key, { text: key }]));
  it.each([
    ['nothing stored', null, []],
    ['text that is not JSON', '{"id": "f1", ', []],
    ['JSON that is not a list', JSON.stringify(good), []],
    ['an item without localUri', JSON.stringify([{ ...good, localUri: undefined }, good]), [good]],
    ['an item with a numeric id', JSON.stringify([{ ...good, id: 1 }]), []],
    ['elements that are not objects', JSON.stringify([null, 'f1', [good]]), []],
    [
      'a running item',
      JSON.stringify([{ ...good, status: 'downloading', error: null }]),
      [{ ...good, status: 'error', error: INTERRUPTED }],
    ],
    ['an item with only its keys', JSON.stringify([bare]), [{ ...emptied, status: 'error', error: INTERRUPTED }]],
    [
      'an item of another status',
      JSON.stringify([{ ...good, status: 'done', error: 7 }]),
      [{ ...good, status: 'error', error: INTERRUPTED }],
    ],
    [
      'fields of the wrong type',
      JSON.stringify([{ ...wrongTypes, ...bare, status: 'paused', season: -1, episode: 1.5, resumeData: 3 }]),
      [{ ...emptied, status: 'paused', error: null }],
    ],
  ])('%s', async (_case, value, expected) => {
    if (value !== null) window.localStorage.setItem(STORAGE_KEY, value);
    await downloads.hydrateDownloads();
    expect(downloads.getDownloads()).toEqual(expected);
  });

  it('concurrent callers share one read, later ones return at once', async () => {
    const reads = vi.spyOn(Storage.prototype, 'getItem');
    const notified = vi.fn();
    downloads.subscribeToDownloads(notified);
    await Promise.all([downloads.hydrateDownloads(), downloads.hydrateDownloads()]);
    await downloads.hydrateDownloads();
    expect(reads.mock.calls.filter(([key]) => key === STORAGE_KEY)).toHaveLength(1);
    expect(notified).toHaveBeenCalledTimes(1);
  });
});

// Starts the one file of a film whose download address is the given one.
async function startFileAt(downloadUrl: string) {
  const title = mapTitle({
    ...rawFilm,
    downloads: [
      {
        audio_type: 'dubbed',
        qualities: [{ quality: '720p', titles: [{ files: [{ id: 'f-1', download_url: downloadUrl }] }] }],
      },
    ],
  });
  const [choice] = getDownloadChoices(title);
  if (!choice) throw new Error('the title has no choice');
  await downloads.enqueueDownload({ title, choice });
}

describe('download right', () => {
  it.each([
    ['free access, signed out', true, null, false, {}],
    ['free access, signed in', true, 'user', false, { Authorization: 'Bearer tok-1' }],
    ['signed out', false, null, false, 'برای دانلود ابتدا وارد حساب کاربری شوید.'],
    ['vip without a subscription', false, 'vip', false, 'برای دانلود فیلم و سریال به اشتراک فعال نیاز دارید.'],
    ['admin without a subscription', false, 'admin', false, { Authorization: 'Bearer tok-1' }],
    ['subscriber', false, 'user', true, { Authorization: 'Bearer tok-1' }],
  ] as const)('%s', async (_case, freeAccess, role, subscribed, outcome) => {
    api.reset();
    serveAccess(freeAccess, subscribed);
    await signIn(role);
    const start = downloads.enqueueDownload({ title: film, choice: plain() });
    if (typeof outcome === 'string') {
      await expect(start).rejects.toThrow(outcome);
      expect(files.runs).toEqual([]);
    } else {
      await start;
      expect(files.runs[0]?.request.headers).toEqual(outcome);
    }
    const askedSubscription = api.requests.some((request) => request.path === '/api/v1/subscription');
    expect(askedSubscription).toBe(!freeAccess && role !== null && role !== 'admin');
  });

  // The token goes only where the API's own requests go: the origin of the API base address.
  it.each([
    ['an absolute address on the API origin', true, (origin: string) => `${origin}/media/a.mkv`],
    ['the API origin with its scheme in capitals', true, (origin: string) => origin.replace('http', 'HTTP') + '/a.mkv'],
    ['a path made absolute', true, () => '/media/a.mkv'],
    ['a path without a slash made absolute', true, () => 'media/a.mkv'],
    ['a scheme-relative path made absolute', true, () => '//evil.example/a.mkv'],
    ['another host', false, () => 'http://cdn.example/a.mkv'],
    ['another port', false, (origin: string) => `${origin.replace(/:\d+$/, ':1')}/a.mkv`],
    ['another scheme', false, (origin: string) => `${origin.replace('http:', 'https:')}/a.mkv`],
    ['user info naming the API host', false, (origin: string) => `${origin}@evil.example/a.mkv`],
    ['a host that begins with the API host', false, (origin: string) => `${origin}.evil.example/a.mkv`],
    ['user info with a password', true, (origin: string) => origin.replace('//', '//user:pw@') + '/a.mkv'],
  ])('%s: bearer token sent %s', async (_case, sendsToken, address) => {
    await startFileAt(address(api.origin));
    expect(files.runs[0]?.request.headers).toEqual(sendsToken ? { Authorization: 'Bearer tok-1' } : {});
  });

  it('hands the file service the address as it was judged, not as the service wrote it', async () => {
    await startFileAt(`${api.origin}\\@evil.example/a.mkv`);
    expect(files.runs[0]?.request).toMatchObject({
      url: `${api.origin}/@evil.example/a.mkv`,
      headers: { Authorization: 'Bearer tok-1' },
    });
  });

  it('an archive file downloads from its fresh external address without headers', async () => {
    await downloads.enqueueDownload({ title: film, choice: archive() });
    expect(files.runs[0]?.request).toMatchObject({
      url: `${api.origin}/signed/kid-old.mp4?sig=1`,
      headers: {},
    });
  });

  it('without a file service every start fails after the right and the address were checked', async () => {
    const hostless = manager.createDownloadManager(() => null);
    await expect(hostless.enqueueDownload({ title: film, choice: archive() })).rejects.toThrow(
      'دانلود فقط در برنامهٔ دسکتاپ سیناوو ممکن است.',
    );
    const paths = api.requests.map((request) => request.path);
    expect(paths).toContain('/api/v1/access-policy');
    expect(paths).toContain('/api/v1/playback/external-files/file-bbbb-22222222');
    expect(hostless.getDownloads()).toEqual([]);
    expect(window.localStorage.getItem(STORAGE_KEY)).toBeNull();
    await expect(hostless.chooseDownloadDirectory()).rejects.toThrow('دانلود فقط در برنامهٔ دسکتاپ سیناوو ممکن است.');
  });
});
