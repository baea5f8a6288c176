import { describe, expect, it } from 'vitest';
import {
  installerName,
  isDownloadUrl,
  isNewerVersion,
  isVersionText,
  parseGitHubReleases,
  RELEASE_DOWNLOAD_PREFIX,
  RELEASE_REPOSITORY,
  type DesktopPlatform,
} from './releases';
import { RELEASE_CHECK_TEXTS } from './texts';

describe('version text', () => {
  it.each(['0.0.0', '1.0.2', '1.0.10', '999999.999999.999999', '10.20.30'])('accepts %s', (text) => {
    expect(isVersionText(text)).toBe(true);
  });

  it.each([
    'v1.0.3',
    '1.0.3-beta',
    '1.0.3-rc1',
    '1.0',
    '1.0.3.4',
    '01.0.3',
    '1.00.3',
    '1234567.0.0',
    '1.0.a',
    ' 1.0.3',
    '1.0.3 ',
    '1.0.3\n',
    '1..3',
    '.1.0.3',
    '1.0.3.',
    '١.٠.٣',
    '',
  ])('refuses %j', (text) => {
    expect(isVersionText(text)).toBe(false);
  });

  it.each([
    ['1.0.3', '1.0.2', true],
    ['1.0.10', '1.0.9', true],
    ['2.0.0', '1.99.99', true],
    ['1.1.0', '1.0.999999', true],
    ['1.0.2', '1.0.2', false],
    ['1.0.2', '1.0.3', false],
    ['1.0.9', '1.0.10', false],
    ['v1.0.3', '1.0.2', false],
    ['1.0.3-beta', '1.0.2', false],
    ['1.0.3', 'v1.0.2', false],
    ['1.0.3', '1.0.2-beta', false],
  ])('%s is newer than %s: %s', (candidate, current, newer) => {
    expect(isNewerVersion(candidate, current)).toBe(newer);
  });
});

describe('installer names and download addresses', () => {
  it.each([
    ['macos', 'Cinavo_1.0.3_universal.dmg'],
    ['windows', 'Cinavo_1.0.3_x64.exe'],
    ['linux', 'Cinavo_1.0.3_amd64.deb'],
  ] as const)('names the %s installer %s', (platform, name) => {
    expect(installerName('1.0.3', platform)).toBe(name);
  });

  it('builds the prefix from the web origin and the repository', () => {
    expect(RELEASE_DOWNLOAD_PREFIX).toMatch(
      /^http:\/\/127\.0\.0\.1:\d+\/dovrel-maker\/cinavo-releases\/releases\/download\/v$/,
    );
    expect(RELEASE_REPOSITORY).toBe('dovrel-maker/cinavo-releases');
  });

  const prefix = RELEASE_DOWNLOAD_PREFIX;
  const origin = new URL(prefix).origin;
  it.each<[string, DesktopPlatform, boolean]>([
    [`${prefix}1.0.3/Cinavo_1.0.3_universal.dmg`, 'macos', true],
    [`${prefix}1.0.3/Cinavo_1.0.3_x64.exe`, 'windows', true],
    [`${prefix}1.0.3/Cinavo_1.0.3_amd64.deb`, 'linux', true],
    [`${prefix}0.0.0/Cinavo_0.0.0_amd64.deb`, 'linux', true],
    [`${prefix}1.0.3/Cinavo_1.0.3_x64.exe`, 'macos', false],
    [`${prefix}1.0.3/Cinavo_1.0.3_universal.dmg`, 'linux', false],
    [`${prefix}1.0.3/Cinavo_1.0.4_amd64.deb`, 'linux', false],
    [`${prefix}1.0.3/Cinavo_1.0.3_amd64.deb/`, 'linux', false],
    [`${prefix}1.0.3/Cinavo_1.0.3_amd64.deb?x=1`, 'linux', false],
    [`${prefix}1.0.3/Cinavo_1.0.3_amd64.deb#top`, 'linux', false],
    [`${prefix}1.0.3/extra/Cinavo_1.0.3_amd64.deb`, 'linux', false],
    [`${prefix}Cinavo_1.0.3_amd64.deb`, 'linux', false],
    [`${prefix}01.0.3/Cinavo_01.0.3_amd64.deb`, 'linux', false],
    [`${prefix}v1.0.3/Cinavo_v1.0.3_amd64.deb`, 'linux', false],
    [`${origin}/someone/else/releases/download/v1.0.3/Cinavo_1.0.3_amd64.deb`, 'linux', false],
    [prefix.replace('http://', 'https://') + '1.0.3/Cinavo_1.0.3_amd64.deb', 'linux', false],
    [`${prefix.slice(0, -1)}1.0.3/Cinavo_1.0.3_amd64.deb`, 'linux', false],
  ])('%s for %s: %s', (url, platform, accepted) => {
    expect(isDownloadUrl(url, platform)).toBe(accepted);
  });
});

type Release = Record<string, unknown>;

function asset(version: string, name: string, extra: Record<string, unknown> = {}) {
  return {
    name,
    state: 'uploaded',
    size: 4096,
    browser_download_url: `${RELEASE_DOWNLOAD_PREFIX}${version}/${name}`,
    ...extra,
  };
}

function release(version: string, extra: Release = {}): Release {
  return {
    tag_name: `v${version}`,
    draft: false,
    prerelease: false,
    body: `notes of ${version}`,
    assets: [asset(version, `Cinavo_${version}_universal.dmg`), asset(version, `Cinavo_${version}_amd64.deb`)],
    ...extra,
  };
}

function withAsset(version: string, changes: Record<string, unknown>): Release {
  return release(version, { assets: [asset(version, `Cinavo_${version}_amd64.deb`, changes)] });
}

describe('parseGitHubReleases', () => {
  it('picks the newest qualifying release for the platform with its address and notes', () => {
    expect(parseGitHubReleases([release('1.0.2'), release('1.0.3')], 'macos')).toEqual({
      platform: 'macos',
      version: '1.0.3',
      downloadUrl: `${RELEASE_DOWNLOAD_PREFIX}1.0.3/Cinavo_1.0.3_universal.dmg`,
      notes: 'notes of 1.0.3',
    });
    expect(parseGitHubReleases([release('1.0.3')], 'linux')?.downloadUrl).toBe(
      `${RELEASE_DOWNLOAD_PREFIX}1.0.3/Cinavo_1.0.3_amd64.deb`,
    );
    expect(parseGitHubReleases([release('1.0.3')], 'windows')).toBeNull();
  });

  it('chooses 1.0.4 over 1.0.3 in either order', () => {
    expect(parseGitHubReleases([release('1.0.4'), release('1.0.3')], 'linux')?.version).toBe('1.0.4');
    expect(parseGitHubReleases([release('1.0.3'), release('1.0.4')], 'linux')?.version).toBe('1.0.4');
  });

  it('of two releases with the same version keeps the earlier one', () => {
    const first = release('1.0.3', { body: 'first' });
    const second = release('1.0.3', { body: 'second' });
    expect(parseGitHubReleases([first, second], 'linux')?.notes).toBe('first');
  });

  // Each listing holds a qualifying 1.0.2 and one 1.0.3 that some rule must set aside.
  it.each<[string, unknown]>([
    ['a pre-release', release('1.0.3', { prerelease: true })],
    ['a draft', release('1.0.3', { draft: true })],
    ['pre-release missing', release('1.0.3', { prerelease: undefined })],
    ['draft missing', release('1.0.3', { draft: undefined })],
    ['draft not a boolean', release('1.0.3', { draft: 0 })],
    ['prerelease null', release('1.0.3', { prerelease: null })],
    ['a tag without v', release('1.0.3', { tag_name: '1.0.3' })],
    ['a tag with a suffix', release('1.0.3-rc1', { tag_name: 'v1.0.3-rc1' })],
    ['a tag that is not text', release('1.0.3', { tag_name: 103 })],
    ['a tag with two v', release('1.0.3', { tag_name: 'vv1.0.3' })],
    ['assets not a list', release('1.0.3', { assets: { 0: asset('1.0.3', 'Cinavo_1.0.3_amd64.deb') } })],
    ['no installer for the platform', release('1.0.3', { assets: [asset('1.0.3', 'Cinavo_1.0.3_x64.exe')] })],
    ['an asset still uploading', withAsset('1.0.3', { state: 'starter' })],
    ['an asset of size 0', withAsset('1.0.3', { size: 0 })],
    ['an asset whose size is text', withAsset('1.0.3', { size: '4096' })],
    [
      'an address in another repository',
      withAsset('1.0.3', {
        browser_download_url: `${new URL(RELEASE_DOWNLOAD_PREFIX).origin}/someone/else/releases/download/v1.0.3/Cinavo_1.0.3_amd64.deb`,
      }),
    ],
    [
      'an address with a query string',
      withAsset('1.0.3', { browser_download_url: `${RELEASE_DOWNLOAD_PREFIX}1.0.3/Cinavo_1.0.3_amd64.deb?x=1` }),
    ],
    [
      'an address of another version',
      withAsset('1.0.3', { browser_download_url: `${RELEASE_DOWNLOAD_PREFIX}1.0.4/Cinavo_1.0.4_amd64.deb` }),
    ],
    ['an address that is not text', withAsset('1.0.3', { browser_download_url: null })],
    [
      'a matching asset after a broken one of the same name',
      release('1.0.3', {
        assets: [asset('1.0.3', 'Cinavo_1.0.3_amd64.deb', { state: 'new' }), asset('1.0.3', 'Cinavo_1.0.3_amd64.deb')],
      }),
    ],
    ['null', null],
    ['a list', [release('1.0.3')]],
    ['text', 'v1.0.3'],
  ])('sets aside %s', (_case, candidate) => {
    expect(parseGitHubReleases([candidate, release('1.0.2')], 'linux')?.version).toBe('1.0.2');
  });

  it('skips non-object entries among the assets before the matching one', () => {
    const entry = release('1.0.3', {
      assets: [null, 'Cinavo_1.0.3_amd64.deb', asset('1.0.3', 'Cinavo_1.0.3_amd64.deb')],
    });
    expect(parseGitHubReleases([entry], 'linux')?.version).toBe('1.0.3');
  });

  it('answers null when nothing qualifies, and for an empty listing', () => {
    expect(parseGitHubReleases([release('1.0.3', { draft: true })], 'linux')).toBeNull();
    expect(parseGitHubReleases([], 'linux')).toBeNull();
  });

  it('keeps the first 2000 characters of the notes, and none when the body is not text', () => {
    const long = `${'ب'.repeat(1999)}😀tail`;
    expect(parseGitHubReleases([release('1.0.3', { body: long })], 'linux')?.notes).toBe(`${'ب'.repeat(1999)}😀`);
    expect(parseGitHubReleases([release('1.0.3', { body: null })], 'linux')?.notes).toBe('');
    expect(parseGitHubReleases([release('1.0.3', { body: undefined })], 'linux')?.notes).toBe('');
  });

  it.each<[string, unknown]>([
    ['an object', { releases: [] }],
    ['null', null],
    ['text', '[]'],
    ['21 releases', Array.from({ length: 21 }, () => release('1.0.3'))],
  ])('refuses %s as a listing', (_case, list) => {
    expect(() => parseGitHubReleases(list, 'linux')).toThrow(new Error(RELEASE_CHECK_TEXTS.invalidListing));
  });

  it('accepts 20 releases', () => {
    expect(
      parseGitHubReleases(
        Array.from({ length: 20 }, () => release('1.0.3')),
        'linux',
      )?.version,
    ).toBe('1.0.3');
  });
});
