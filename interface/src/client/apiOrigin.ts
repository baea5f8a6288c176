import { API_ORIGIN } from './config';

// What may carry the user's token or be fetched as media: an address whose origin (scheme, host,
// port) is the service API's, judged by the same parser that sends it, so user info, a look-alike
// host or another port never passes.
export function isOnApiOrigin(address: string | URL): boolean {
  try {
    return new URL(address).origin === API_ORIGIN;
  } catch {
    return false;
  }
}
