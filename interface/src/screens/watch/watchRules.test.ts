import { describe, expect, it } from 'vitest';
import type { LocalProgressEntry } from '../../playback/localProgress';
import { progressEntry, resumePosition, watchView, type WatchReads, type WatchView } from './watchRules';

const PLAYABLE: WatchReads = {
  titleLoading: false,
  titleFailed: false,
  accountReady: true,
  policyLoading: false,
  policyFailed: false,
  tokenLoading: false,
  hasToken: true,
  needsSubscription: true,
  subscriptionLoading: false,
  subscriptionFailed: false,
  mayPlay: true,
  externalLoading: false,
  externalFailed: false,
  hasOptions: true,
  resumeLoading: false,
};

describe('watchView', () => {
  it.each<[string, Partial<WatchReads>, WatchView]>([
    ['everything read', {}, 'player'],
    ['the title loading', { titleLoading: true }, 'loading'],
    ['the account store not ready', { accountReady: false }, 'loading'],
    ['the token loading, even with the title failed', { tokenLoading: true, titleFailed: true }, 'loading'],
    ['the subscription loading when it decides', { subscriptionLoading: true }, 'loading'],
    [
      'the subscription loading when it does not decide',
      { subscriptionLoading: true, needsSubscription: false },
      'player',
    ],
    ['the archive address loading', { externalLoading: true }, 'loading'],
    ['the saved progress of a reopened screen loading', { resumeLoading: true }, 'loading'],
    ['the title failed before the policy', { titleFailed: true, policyFailed: true }, 'title-failed'],
    ['the policy failed before a missing token', { policyFailed: true, hasToken: false }, 'policy-failed'],
    ['no token, whatever else', { hasToken: false, mayPlay: false, subscriptionFailed: true }, 'sign-in'],
    ['the subscription failed when it decides', { subscriptionFailed: true, mayPlay: false }, 'subscription-failed'],
    [
      'the subscription failed when it does not decide',
      { subscriptionFailed: true, needsSubscription: false },
      'player',
    ],
    ['not allowed to play', { mayPlay: false }, 'subscribe'],
    ['not allowed to play, before an archive failure', { mayPlay: false, externalFailed: true }, 'subscribe'],
    ['the archive address failed', { externalFailed: true }, 'external-failed'],
    ['no playable file', { hasOptions: false }, 'no-source'],
  ])('%s', (_name, change, expected) => {
    expect(watchView({ ...PLAYABLE, ...change })).toBe(expected);
  });
});

describe('progressEntry', () => {
  const savedAt = new Date(Date.UTC(2026, 11, 13, 23, 4, 51));

  it('keeps season and episode only when they are numbers, and falls back to the slug for a name', () => {
    expect(progressEntry('caspian-nights', 'Caspian Nights', { position: 12.5, duration: 120 }, 2, 3, savedAt)).toEqual(
      {
        slug: 'caspian-nights',
        title: 'Caspian Nights',
        position: 12.5,
        duration: 120,
        updatedAt: '2026-12-13T23:04:51.000Z',
        season: 2,
        episode: 3,
      },
    );
    const film = progressEntry('blue-desert', undefined, { position: 0, duration: 0 }, Number.NaN, Number.NaN, savedAt);
    expect(film).toEqual({
      slug: 'blue-desert',
      title: 'blue-desert',
      position: 0,
      duration: 0,
      updatedAt: '2026-12-13T23:04:51.000Z',
    });
    expect(Object.keys(film)).not.toContain('season');
  });
});

describe('resumePosition', () => {
  const saved = (slug: string, position: number, duration: number, extra: Partial<LocalProgressEntry> = {}) => ({
    slug,
    title: slug,
    position,
    duration,
    updatedAt: '2026-12-13T23:04:51.000Z',
    ...extra,
  });
  const ENTRIES: LocalProgressEntry[] = [
    saved('caspian-nights', 64.5, 120, { season: 2, episode: 3 }),
    saved('blue-desert', 0, 0),
    saved('the-stone-choir', 42.25, 120),
    saved('paper-kites', 30, 0),
    saved('night-train', 111, 120),
    saved('silent-river', 109.9, 120),
  ];
  const NONE = Number.NaN;

  it.each<[string, string, number, number, number | null]>([
    ['a film at its saved position', 'the-stone-choir', NONE, NONE, 42.25],
    ['an episode at its saved position', 'caspian-nights', 2, 3, 64.5],
    ['another episode of the series from the start', 'caspian-nights', 2, 4, null],
    ['the same episode number of another season from the start', 'caspian-nights', 1, 3, null],
    ['a series opened without numbers from the start, though an episode was saved', 'caspian-nights', NONE, NONE, null],
    ['a film opened with numbers from the start', 'the-stone-choir', 1, 1, null],
    ['a title never saved from the start', 'unknown', NONE, NONE, null],
    ['a title saved before anything played from the start', 'blue-desert', NONE, NONE, null],
    ['a title of unknown length at its saved position', 'paper-kites', NONE, NONE, 30],
    ['a title within ten seconds of its end from the start', 'night-train', NONE, NONE, null],
    ['a title just over ten seconds from its end at its saved position', 'silent-river', NONE, NONE, 109.9],
  ])('%s', (_case, slug, season, episode, expected) => {
    expect(resumePosition(ENTRIES, slug, season, episode)).toBe(expected);
  });
});
