// Compile-time service addresses; the build profile decides them (see build-settings.ts).
export const API_BASE_URL: string = __CINAVO_API_BASE_URL__;
export const API_ORIGIN: string = new URL(API_BASE_URL).origin;
export const API_PATH_PREFIX: string = new URL(API_BASE_URL).pathname;
export const GITHUB_API_ORIGIN: string = __CINAVO_GITHUB_API_ORIGIN__;
export const GITHUB_WEB_ORIGIN: string = __CINAVO_GITHUB_WEB_ORIGIN__;
export const APP_VARIANT: string = __CINAVO_APP_VARIANT__;
