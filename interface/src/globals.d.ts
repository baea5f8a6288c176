declare const __CINAVO_API_BASE_URL__: string;
declare const __CINAVO_GITHUB_API_ORIGIN__: string;
declare const __CINAVO_GITHUB_WEB_ORIGIN__: string;
declare const __CINAVO_APP_VARIANT__: string;
declare const __CINAVO_SERVICE_FROM_PAGE__: boolean;

declare module '*.woff2' {
  const url: string;
  export default url;
}
declare module '*.png' {
  const url: string;
  export default url;
}
declare module '*.css';
// The light build of hls.js has the full build's interface, less features the players do not use.
declare module 'hls.js/light' {
  export * from 'hls.js';
  export { default } from 'hls.js';
}
