import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { readFilterOptions } from './catalog';
import { CATALOG_TEXTS } from './catalogTexts';
import { readCategories } from './categories';
import { COMMENT_TEXTS, readCommentPage } from './comments';
import { LIVE_TEXTS, mapLiveCategory, mapLiveChannel } from './live';
import { isRecord } from './recordChecks';
import { readStartedPayment } from './subscriptionPayments';
import { readSubscriptionPlans } from './subscriptionPlans';
import { readSubscriptionPurchases } from './subscriptionPurchases';
import { SUBSCRIPTION_TEXTS } from './subscriptionTexts';
import { SAMPLE_PAYMENT, SAMPLE_PLAN, SAMPLE_PURCHASE } from './testing/subscriptionSamples';

const RUNS = { numRuns: 10_000 };

const junk = fc.jsonValue({ maxDepth: 2 });

// Inputs near a valid payload, so the checks deep inside a reader are reached too: every member
// kept, dropped or replaced by any JSON, at every level, and lists grown with stray elements.
function near(sample: unknown): fc.Arbitrary<unknown> {
  if (Array.isArray(sample)) {
    const elements = fc.tuple(...sample.map(near));
    return fc.oneof(
      {
        weight: 4,
        arbitrary: fc.tuple(elements, fc.array(junk, { maxLength: 2 })).map(([kept, extra]) => [...kept, ...extra]),
      },
      { weight: 1, arbitrary: junk },
    );
  }
  if (isRecord(sample)) {
    const members = Object.fromEntries(Object.entries(sample).map(([name, value]) => [name, near(value)]));
    return fc.oneof({ weight: 4, arbitrary: fc.record(members, { requiredKeys: [] }) }, { weight: 1, arbitrary: junk });
  }
  return fc.oneof({ weight: 3, arbitrary: fc.constant(sample) }, { weight: 1, arbitrary: junk });
}

// Any input gives a value or an Error carrying one of the reader's Persian messages, nothing else;
// both outcomes must occur, or the inputs never reached past the first check.
function readsOrFailsWith(read: (input: unknown) => unknown, messages: readonly string[], sample: unknown) {
  let values = 0;
  let failures = 0;
  fc.assert(
    fc.property(fc.oneof(junk, near(sample)), (input) => {
      try {
        read(input);
        values += 1;
      } catch (failure) {
        expect(failure).toBeInstanceOf(Error);
        expect(messages).toContain((failure as Error).message);
        failures += 1;
      }
    }),
    RUNS,
  );
  expect(values).toBeGreaterThan(0);
  expect(failures).toBeGreaterThan(0);
}

const COMMENT = {
  id: '7',
  body: 'متن',
  is_spoiler: false,
  is_anonymous: true,
  status: 'approved',
  author: { id: null, name: 'کاربر' },
  parent_id: null,
  replies_count: 2,
  created_at: '2026-02-20T18:00:00Z',
  moderated_at: null,
};
const LIVE_CATEGORY = { id: '3', slug: 'news', name: 'News' };
const CHANNEL = {
  id: '1',
  slug: 'news-one',
  name: 'News One',
  logo_url: null,
  country_code: 'IR',
  is_featured: true,
  categories: [LIVE_CATEGORY],
  streams: [{ id: 's1', quality: '720p', label: null, is_primary: true }],
};
const LIVE_MESSAGES = [
  LIVE_TEXTS.invalidResponse,
  LIVE_TEXTS.invalidLists,
  ...['id', 'slug', 'name', 'stream.id'].map(LIVE_TEXTS.invalidField),
];
const PLANS = {
  plans: [SAMPLE_PLAN],
  gateways: [{ driver: 'payping', name: 'پی‌پینگ' }],
};
const CATEGORY = {
  key: 'drama',
  title: 'درام',
  default_title: 'Drama',
  kind: 'genre',
  url: '/movies?genres[]=drama',
  image_url: null,
  items_count: 12,
};
const FILTER_OPTIONS = {
  genres: [{ slug: 'drama', name: 'درام' }],
  countries: ['ایران'],
  age_ratings: ['PG-13'],
  year_min: 1950,
  year_max: 2026,
};

describe('strict readers given any JSON', () => {
  it.each<[string, (input: unknown) => unknown, readonly string[], unknown]>([
    [
      'a comment page',
      (input) => readCommentPage(input, { pagination: {} }),
      [COMMENT_TEXTS.invalidList, COMMENT_TEXTS.invalidComment],
      [COMMENT, COMMENT],
    ],
    [
      'a comment page and its meta',
      (input) => {
        const [data, meta] = Array.isArray(input) ? input : [input, input];
        return readCommentPage(data, meta);
      },
      [COMMENT_TEXTS.invalidList, COMMENT_TEXTS.invalidComment],
      [[COMMENT], { pagination: { current_page: 1, has_more: false } }],
    ],
    ['a live channel', mapLiveChannel, LIVE_MESSAGES, CHANNEL],
    ['a live category', mapLiveCategory, LIVE_MESSAGES, LIVE_CATEGORY],
    [
      'plans and gateways',
      readSubscriptionPlans,
      [SUBSCRIPTION_TEXTS.invalidPlanList, SUBSCRIPTION_TEXTS.invalidPlan],
      PLANS,
    ],
    [
      'a started payment',
      readStartedPayment,
      [SUBSCRIPTION_TEXTS.invalidGatewayAddress, SUBSCRIPTION_TEXTS.invalidPayment],
      { redirect_url: 'https://pay.example/1', payment: SAMPLE_PAYMENT },
    ],
    [
      'purchases',
      readSubscriptionPurchases,
      [SUBSCRIPTION_TEXTS.invalidPurchaseList, SUBSCRIPTION_TEXTS.invalidPurchase],
      [SAMPLE_PURCHASE, SAMPLE_PURCHASE],
    ],
    [
      'categories',
      readCategories,
      [CATALOG_TEXTS.invalidCategoryList, CATALOG_TEXTS.invalidCategory, CATALOG_TEXTS.invalidCategoryShape],
      [CATEGORY, CATEGORY],
    ],
    ['filter options', readFilterOptions, [CATALOG_TEXTS.invalidFilterOptions], FILTER_OPTIONS],
  ])('%s: a value or a failure with its message', (_case, read, messages, sample) => {
    readsOrFailsWith(read, messages, sample);
  });
});
