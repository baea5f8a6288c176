import { describe, expect, it } from 'vitest';
import { API_ORIGIN } from '../client/config';
import { mapTitle, type AudioType } from '../client/titles';
import {
  absoluteServiceAddress,
  buildPlaybackOptions,
  candidateSource,
  distinctAudioTypes,
  distinctQualities,
  episodeChips,
  indexForAudio,
  indexForQuality,
  routeNumber,
} from './playbackOptions';

function variant(audio: AudioType, files: Record<string, string[]>) {
  return {
    audio_type: audio,
    qualities: Object.entries(files).map(([quality, urls]) => ({
      quality,
      titles: [{ title: 'g', files: urls.map((url) => ({ id: url, download_url: url })) }],
    })),
  };
}

const FILM = mapTitle({
  type: 'movie',
  slug: 'film',
  downloads: [
    variant('dubbed', { '1080p': ['/media/files/d-1080.mkv'], '720p': ['/media/files/d-720.mkv'] }),
    variant('original', { '720p': ['/media/files/o-720.mkv', '/media/archive/o-720.mp4'], '480p': ['/o-480'] }),
  ],
});

const SERIES = mapTitle({
  type: 'series',
  slug: 'show',
  downloads: [
    {
      season: 1,
      episodes: [
        { episode: 1, audio_variants: [variant('original', { '720p': ['s1e1'] })] },
        { episode: 2, audio_variants: [variant('original', { '720p': ['s1e2'] })] },
      ],
    },
    { season: 2, episodes: [{ episode: 1, audio_variants: [variant('dubbed', { '480p': ['s2e1'] })] }] },
  ],
});

const ids = (options: { file: { id: string } }[]) => options.map((option) => option.file.id);

describe('buildPlaybackOptions', () => {
  it('lists a film variant by variant, quality by quality, file by file', () => {
    const options = buildPlaybackOptions(FILM, Number.NaN, Number.NaN);
    expect(ids(options)).toEqual([
      '/media/files/d-1080.mkv',
      '/media/files/d-720.mkv',
      '/media/files/o-720.mkv',
      '/media/archive/o-720.mp4',
      '/o-480',
    ]);
    expect(options[0]).toMatchObject({ label: '1080p · دوبله فارسی', quality: '1080p', audio: 'dubbed' });
    expect(options[2]?.audioLabel).toBe('زبان اصلی');
    expect(distinctQualities(options)).toEqual(['1080p', '720p', '480p']);
    expect(distinctAudioTypes(options)).toEqual(['dubbed', 'original']);
  });

  it.each([
    ['no numbers', undefined, undefined, ['s1e1']],
    ['an existing episode', '1', '2', ['s1e2']],
    ['another season', '2', '1', ['s2e1']],
    ['an episode the season lacks', '1', '9', ['s1e1']],
    ['a season the series lacks', '7', '2', ['s1e2']],
    ['text for numbers', 'one', 'two', ['s1e1']],
  ])('falls back in a series given %s', (_, season, episode, expected) => {
    expect(ids(buildPlaybackOptions(SERIES, routeNumber(season), routeNumber(episode)))).toEqual(expected);
  });

  it('is empty without a record or a tree', () => {
    expect(buildPlaybackOptions(undefined, 1, 1)).toEqual([]);
    expect(buildPlaybackOptions(mapTitle({ type: 'series', downloads: [] }), 1, 1)).toEqual([]);
  });

  it('names every episode of every season in tree order', () => {
    expect(episodeChips(SERIES).map((chip) => chip.label)).toEqual(['فصل 1، قسمت 1', 'فصل 1، قسمت 2', 'فصل 2، قسمت 1']);
    expect(episodeChips(FILM)).toEqual([]);
  });
});

describe('choosing a quality or an audio type', () => {
  const options = buildPlaybackOptions(FILM, Number.NaN, Number.NaN);
  it.each([
    ['a quality keeps the audio when it can', indexForQuality(options, 2, '480p'), 4],
    ['a quality of the same audio', indexForQuality(options, 0, '720p'), 1],
    ['a quality only another audio has switches the audio', indexForQuality(options, 3, '1080p'), 0],
    ['an audio keeps the quality when it can', indexForAudio(options, 1, 'original'), 2],
    ['an audio without the quality takes its first option', indexForAudio(options, 4, 'dubbed'), 0],
  ])('%s', (_, chosen, expected) => {
    expect(chosen).toBe(expected);
  });
});

describe('sources', () => {
  it.each([
    ['https://cdn.example/a.mkv', 'https://cdn.example/a.mkv'],
    ['http://cdn.example/a.mkv', 'http://cdn.example/a.mkv'],
    ['HTTPS://cdn.example/a.mkv', `${API_ORIGIN}/HTTPS://cdn.example/a.mkv`],
    ['/media/a.mkv', `${API_ORIGIN}/media/a.mkv`],
    ['media/a.mkv', `${API_ORIGIN}/media/a.mkv`],
  ])('makes %s absolute as %s', (address, expected) => {
    expect(absoluteServiceAddress(address)).toBe(expected);
  });

  const [direct, , , archive] = buildPlaybackOptions(FILM, Number.NaN, Number.NaN);
  it('sends the token with a direct file only', () => {
    expect(candidateSource(direct, true, 'tok', undefined)).toEqual({
      uri: `${API_ORIGIN}/media/files/d-1080.mkv`,
      headers: { Authorization: 'Bearer tok' },
      contentType: 'auto',
    });
    expect(candidateSource(direct, true, null, undefined)).toEqual({
      uri: `${API_ORIGIN}/media/files/d-1080.mkv`,
      contentType: 'auto',
    });
  });

  it('waits for an archive file address and plays it without headers', () => {
    expect(candidateSource(archive, true, 'tok', undefined)).toBeNull();
    expect(candidateSource(archive, true, 'tok', '/media/archive/o-720.mp4?signature=s')).toEqual({
      uri: `${API_ORIGIN}/media/archive/o-720.mp4?signature=s`,
      contentType: 'auto',
    });
  });

  it('has no source when the user may not play or nothing is selected', () => {
    expect(candidateSource(direct, false, 'tok', undefined)).toBeNull();
    expect(candidateSource(undefined, true, 'tok', undefined)).toBeNull();
  });
});
