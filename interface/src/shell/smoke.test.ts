import { describe, expect, it } from 'vitest';

describe('build settings', () => {
  it('defaults to the local devapi', () => {
    expect(__CINAVO_API_BASE_URL__).toMatch(/^http:\/\/127\.0\.0\.1:\d+\/api\/v1$/);
  });
});
