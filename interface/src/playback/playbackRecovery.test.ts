import { describe, expect, it } from 'vitest';
import {
  createStallClock,
  describeFailure,
  describeMediaError,
  FRESH_RECOVERY,
  nextRecovery,
  type PlaybackSample,
  type RecoveryEvent,
} from './playbackRecovery';
import { RemuxError } from './remux/remuxError';

const failure = (position: number, reason = 'Media buffer failed'): RecoveryEvent => ({
  kind: 'failure',
  reason,
  position,
});
const progress = (position: number): RecoveryEvent => ({ kind: 'progress', position });

describe('recovering a player', () => {
  it.each<[string, RecoveryEvent[], { rebuilds: number; resumeAt: number | null; failed: boolean }]>([
    ['nothing wrong', [progress(5), progress(80)], { rebuilds: 0, resumeAt: null, failed: false }],
    [
      'one failure: a rebuild where it stood',
      [progress(40), failure(42.5)],
      { rebuilds: 1, resumeAt: 42.5, failed: false },
    ],
    [
      'a second failure right after the rebuild',
      [failure(42.5), progress(43), failure(43.2)],
      { rebuilds: 1, resumeAt: 42.5, failed: true },
    ],
    [
      'a second failure before playback got far',
      [failure(42.5), progress(72), failure(72)],
      { rebuilds: 1, resumeAt: 42.5, failed: true },
    ],
    [
      'a second failure once playback went on 30 s past the rebuild',
      [failure(42.5), progress(72.5), failure(3600)],
      { rebuilds: 2, resumeAt: 3600, failed: false },
    ],
    [
      'progress after the message changes nothing',
      [failure(10), failure(10), progress(100), failure(100)],
      { rebuilds: 1, resumeAt: 10, failed: true },
    ],
    ['a failure before anything played', [failure(0)], { rebuilds: 1, resumeAt: 0, failed: false }],
  ])('%s', (_case, events, expected) => {
    const state = events.reduce(nextRecovery, FRESH_RECOVERY);
    expect({ rebuilds: state.rebuilds, resumeAt: state.resumeAt, failed: state.failed }).toEqual(expected);
  });

  it('keeps the reason of the failure that gave up', () => {
    const state = [failure(3, 'Truncated media'), failure(3.1, 'media error 3: PIPELINE_ERROR_DECODE')].reduce(
      nextRecovery,
      FRESH_RECOVERY,
    );
    expect(state.failure).toBe('media error 3: PIPELINE_ERROR_DECODE');
  });
});

describe('the stall clock', () => {
  const playing: PlaybackSample = { position: 42, duration: 120, paused: false, online: true };

  // One sample a second; true on the samples where a stall was found.
  function run(samples: PlaybackSample[]): number[] {
    let clock = 0;
    const check = createStallClock(() => clock);
    const found: number[] = [];
    samples.forEach((sample, second) => {
      clock = second * 1000;
      if (check(sample)) found.push(second);
    });
    return found;
  }
  const seconds = (count: number, sample: Partial<PlaybackSample> = {}) =>
    Array.from({ length: count }, () => ({ ...playing, ...sample }));

  it.each<[string, PlaybackSample[], number[]]>([
    ['standing still while playing, once past 10 s and again 10 s later', seconds(23), [11, 22]],
    ['moving on', Array.from({ length: 30 }, (_, second) => ({ ...playing, position: 42 + second })), []],
    ['paused', seconds(30, { paused: true }), []],
    ['offline', seconds(30, { online: false }), []],
    ['at the end of the media', seconds(30, { position: 119.4 }), []],
    ['before the duration is known', seconds(12, { position: 0, duration: NaN }), [11]],
    ['paused for a while, then standing still while playing', [...seconds(20, { paused: true }), ...seconds(12)], [31]],
  ])('%s: %j', (_case, samples, expected) => {
    expect(run(samples)).toEqual(expected);
  });
});

describe('failure reasons', () => {
  it.each<[unknown, string]>([
    [new RemuxError('Truncated media'), 'Truncated media'],
    [new TypeError('Failed to fetch'), 'Failed to fetch'],
    ['plain', 'plain'],
  ])('%s reads %s', (error, expected) => {
    expect(describeFailure(error)).toBe(expected);
  });

  it.each<[Pick<MediaError, 'code' | 'message'> | null, string]>([
    [{ code: 4, message: 'MEDIA_ELEMENT_ERROR: Format error' }, 'media error 4: MEDIA_ELEMENT_ERROR: Format error'],
    [{ code: 3, message: '' }, 'media error 3'],
    [null, 'media error'],
  ])('%j reads %s', (error, expected) => {
    expect(describeMediaError(error)).toBe(expected);
  });
});
