// @vitest-environment node
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { startPrivateApiServer } from './testing/apiServer';
import { envelope, json, type TestServer } from './testing/testServer';

let api: TestServer;
let comments: typeof import('./comments');
let tokens: typeof import('./tokenStore');

beforeAll(async () => {
  api = await startPrivateApiServer();
  comments = await import('./comments');
  tokens = await import('./tokenStore');
});
afterAll(() => api.close());
afterEach(async () => {
  api.reset();
  await tokens.tokenStore.clear();
});

const INVALID_COMMENT = 'اطلاعات نظر دریافت‌شده معتبر نیست.';
const INVALID_LIST = 'فهرست نظرات دریافت‌شده معتبر نیست.';
const SUBMITTED = 'نظر شما ثبت شد و پس از تأیید نمایش داده می‌شود.';

function rawComment(changes: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    id: '7',
    body: 'متن',
    is_spoiler: false,
    is_anonymous: true,
    status: 'approved',
    author: { id: null, name: 'کاربر ناشناس' },
    parent_id: null,
    replies_count: 2,
    created_at: '2026-02-20T18:00:00Z',
    moderated_at: null,
    ...changes,
  };
}

function without(member: string): Record<string, unknown> {
  return Object.fromEntries(Object.entries(rawComment()).filter(([name]) => name !== member));
}

const PAGE_META = { pagination: { current_page: 2, per_page: 20, last_page: 3, total: 45, has_more: true } };

describe('the comment record', () => {
  it('maps every member', () => {
    expect(
      comments.readComment(
        rawComment({ author: { id: '3', name: 'سارا' }, parent_id: '1', moderated_at: '2026-02-20T20:00:00Z' }),
      ),
    ).toEqual({
      id: '7',
      body: 'متن',
      isSpoiler: false,
      isAnonymous: true,
      status: 'approved',
      author: { id: '3', name: 'سارا' },
      parentId: '1',
      repliesCount: 2,
      createdAt: '2026-02-20T18:00:00Z',
      moderatedAt: '2026-02-20T20:00:00Z',
    });
  });

  it.each(['pending', 'rejected'])('accepts the status %s', (status) => {
    expect(comments.readComment(rawComment({ status })).status).toBe(status);
  });

  it.each([
    ['not an object', null],
    ['a list', [rawComment()]],
    ['a numeric id', rawComment({ id: 7 })],
    ['a body of null', rawComment({ body: null })],
    ['a spoiler flag as text', rawComment({ is_spoiler: 'false' })],
    ['an anonymity flag as a number', rawComment({ is_anonymous: 0 })],
    ['an unknown status', rawComment({ status: 'hidden' })],
    ['an author of null', rawComment({ author: null })],
    ['an author without id', rawComment({ author: { name: 'سارا' } })],
    ['an author with a numeric id', rawComment({ author: { id: 3, name: 'سارا' } })],
    ['an author without name', rawComment({ author: { id: null } })],
    ['no parent_id member', without('parent_id')],
    ['a numeric parent_id', rawComment({ parent_id: 1 })],
    ['a replies count as text', rawComment({ replies_count: '2' })],
    ['a replies count that is not finite', rawComment({ replies_count: Number.NaN })],
    ['no created_at', without('created_at')],
    ['no moderated_at member', without('moderated_at')],
    ['a moderated_at that is a number', rawComment({ moderated_at: 0 })],
  ])('refuses %s', (_case, raw) => {
    expect(() => comments.readComment(raw)).toThrow(INVALID_COMMENT);
  });

  it.each([
    ['a payload that is not a list', { items: [] }, PAGE_META, INVALID_LIST],
    ['no meta', [], null, INVALID_LIST],
    ['meta without a pagination object', [], { pagination: [] }, INVALID_LIST],
    ['one malformed element among good ones', [rawComment(), without('parent_id')], PAGE_META, INVALID_COMMENT],
  ])('a page with %s fails as a whole', (_case, data, meta, message) => {
    expect(() => comments.readCommentPage(data, meta)).toThrow(message);
  });

  it('reads a page in the order received, with defaults for missing counts', () => {
    const page = comments.readCommentPage([rawComment({ id: 'b' }), rawComment({ id: 'a' })], { pagination: {} });
    expect(page.items.map((item) => item.id)).toEqual(['b', 'a']);
    expect(page.pagination).toEqual({ currentPage: 1, perPage: 20, lastPage: 1, total: 0, hasMore: false });
  });
});

describe('a page larger than the service pages', () => {
  it('is read up to 20 comments, and what lies beyond is neither kept nor checked', () => {
    const sent = [
      ...Array.from({ length: 20 }, (_, index) => rawComment({ id: String(index) })),
      ...Array.from({ length: 10_000 }, () => null),
    ];
    const page = comments.readCommentPage(sent, PAGE_META);
    expect(page.items.map((item) => item.id)).toEqual(Array.from({ length: 20 }, (_, index) => String(index)));
  });

  it('still fails for a malformed comment within the page', () => {
    const sent = [...Array.from({ length: 19 }, () => rawComment()), null, rawComment()];
    expect(() => comments.readCommentPage(sent, PAGE_META)).toThrow(INVALID_COMMENT);
  });
});

describe('the submission body', () => {
  it.each([
    [
      'a top-level comment trimmed, with no parent_id member',
      { body: '  سلام دنیا \n', isSpoiler: false, isAnonymous: false },
      '{"body":"سلام دنیا","is_spoiler":false,"is_anonymous":false}',
    ],
    [
      'a reply, parent_id last',
      { body: 'پاسخ', isSpoiler: true, isAnonymous: true, parentId: '12' },
      '{"body":"پاسخ","is_spoiler":true,"is_anonymous":true,"parent_id":"12"}',
    ],
    [
      'a text whose inner spaces stay',
      { body: '\t a  b ', isSpoiler: false, isAnonymous: true },
      '{"body":"a  b","is_spoiler":false,"is_anonymous":true}',
    ],
  ])('%s', (_case, input, body) => {
    expect(comments.commentRequestBody(input)).toBe(body);
  });

  it.each([
    ['no message', undefined, SUBMITTED],
    ['a null message', null, SUBMITTED],
    ['an empty message', '', ''],
    ["the service's message", 'ثبت شد.', 'ثبت شد.'],
  ])('%s gives the confirmation %j', (_case, message, shown) => {
    expect(comments.confirmationOf(message)).toBe(shown);
  });
});

describe('comment endpoints over HTTP', () => {
  it('getComments asks for the page, then the parent, and sends no token', async () => {
    let query = '';
    api.on('/api/v1/movies/a%20b%2Fc/comments', (request, response) => {
      query = new URL(request.url ?? '', api.origin).search;
      json(200, envelope([rawComment()], { meta: PAGE_META }))(request, response);
    });
    await tokens.tokenStore.set('token-1');
    const page = await comments.getComments('a b/c', 2, '7 8');
    expect(query).toBe('?page=2&parent_id=7+8');
    expect(page.pagination).toMatchObject({ currentPage: 2, lastPage: 3, hasMore: true });
    expect(api.requests[0]?.headers.authorization).toBeUndefined();

    await comments.getComments('a b/c');
    expect(query).toBe('?page=1');
  });

  it('getComments fails a page whose element lacks parent_id', async () => {
    api.on('/api/v1/movies/x/comments', json(200, envelope([without('parent_id')], { meta: PAGE_META })));
    await expect(comments.getComments('x')).rejects.toThrow(INVALID_COMMENT);
  });

  it('submitComment posts the body with the token and returns the service message', async () => {
    api.on(
      '/api/v1/movies/x/comments',
      json(201, envelope(rawComment({ status: 'pending' }), { message: 'پس از بررسی نمایش داده می‌شود.' })),
    );
    await tokens.tokenStore.set('token-1');
    const shown = await comments.submitComment('x', { body: ' خوب بود ', isSpoiler: true, isAnonymous: false });
    expect(shown).toBe('پس از بررسی نمایش داده می‌شود.');
    const [sent] = api.requests;
    expect(sent?.method).toBe('POST');
    expect(sent?.headers.authorization).toBe('Bearer token-1');
    expect(sent?.headers['content-type']).toBe('application/json');
    expect(sent?.body).toBe('{"body":"خوب بود","is_spoiler":true,"is_anonymous":false}');
  });

  it('an accepted submission whose comment is malformed is a failure', async () => {
    api.on('/api/v1/movies/x/comments', json(201, envelope(without('moderated_at'), { message: 'ثبت شد.' })));
    await expect(comments.submitComment('x', { body: 'abc', isSpoiler: false, isAnonymous: false })).rejects.toThrow(
      INVALID_COMMENT,
    );
  });

  it("a refused submission carries the service's message", async () => {
    api.on(
      '/api/v1/movies/x/comments',
      json(401, { success: false, data: null, meta: null, errors: null, message: 'برای ادامه وارد حساب کاربری شوید.' }),
    );
    await expect(
      comments.submitComment('x', { body: 'abc', isSpoiler: false, isAnonymous: false }),
    ).rejects.toMatchObject({ kind: 'unauthorized', message: 'برای ادامه وارد حساب کاربری شوید.' });
  });
});
