// Service addresses; the build profile decides them (see build-settings.ts).

// Local and dev builds take the service's origin from their start page when it names one, where
// the test host names the devapi its suite started on a free port. Release builds never look.
function serviceNamedByPage(): string | null {
  if (!__CINAVO_SERVICE_FROM_PAGE__ || typeof document === 'undefined') return null;
  const named = document.querySelector<HTMLMetaElement>('meta[name="cinavo-service"]')?.content;
  return named ? new URL(named).origin : null;
}

const PAGE_SERVICE = serviceNamedByPage();

export const API_BASE_URL: string = PAGE_SERVICE
  ? `${PAGE_SERVICE}${new URL(__CINAVO_API_BASE_URL__).pathname}`
  : __CINAVO_API_BASE_URL__;
export const API_ORIGIN: string = new URL(API_BASE_URL).origin;
export const API_PATH_PREFIX: string = new URL(API_BASE_URL).pathname;
// In local and dev builds the release listing is the devapi's too.
export const GITHUB_API_ORIGIN: string = PAGE_SERVICE ?? __CINAVO_GITHUB_API_ORIGIN__;
export const GITHUB_WEB_ORIGIN: string = PAGE_SERVICE ?? __CINAVO_GITHUB_WEB_ORIGIN__;
export const APP_VARIANT: string = __CINAVO_APP_VARIANT__;
