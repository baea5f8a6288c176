// The route table and the pure rules that turn paths into routes and back.
export type TabRoute = 'index' | 'catalog' | 'television' | 'search' | 'downloads' | 'profile';
export type TabFrameRoute = TabRoute | 'category';
export type StackRoute =
  'title' | 'collection' | 'subscription' | 'subscription-result' | 'watch' | 'offline-player' | 'login' | 'tv';
export type RouteName = TabFrameRoute | StackRoute;
export type RouteParams = Record<string, string>;
export type Presentation = 'tab' | 'hidden-tab' | 'slide-from-left' | 'fade' | 'modal';

export interface RouteDefinition {
  name: RouteName;
  // Segments; ":name" is a path parameter.
  segments: readonly string[];
  // Parameters carried in the query string.
  queryParams: readonly string[];
  presentation: Presentation;
  backGesture: boolean;
}

function route(
  name: RouteName,
  path: string,
  presentation: Presentation,
  options: { queryParams?: readonly string[]; backGesture?: boolean } = {},
): RouteDefinition {
  return {
    name,
    segments: path.split('/').filter((segment) => segment !== ''),
    queryParams: options.queryParams ?? [],
    presentation,
    backGesture: options.backGesture ?? true,
  };
}

export const ROUTES: readonly RouteDefinition[] = [
  route('index', '/', 'tab'),
  route('catalog', '/catalog', 'tab'),
  route('television', '/television', 'tab'),
  route('search', '/search', 'tab'),
  route('downloads', '/downloads', 'tab'),
  route('profile', '/profile', 'tab'),
  route('category', '/category/:key', 'hidden-tab'),
  route('title', '/title/:slug', 'slide-from-left'),
  route('collection', '/collection/:id', 'slide-from-left'),
  route('subscription', '/subscription', 'slide-from-left'),
  route('subscription-result', '/subscription/result', 'slide-from-left', { queryParams: ['payment'] }),
  route('watch', '/watch/:slug', 'fade', { queryParams: ['season', 'episode'], backGesture: false }),
  route('offline-player', '/downloads/:id', 'fade', { backGesture: false }),
  route('login', '/login', 'modal'),
  route('tv', '/tv/:slug', 'slide-from-left'),
];

export const TAB_ROUTES: readonly TabRoute[] = ['index', 'catalog', 'television', 'search', 'downloads', 'profile'];

export function definitionOf(name: RouteName): RouteDefinition {
  const found = ROUTES.find((candidate) => candidate.name === name);
  if (!found) throw new Error(`unknown route ${name}`);
  return found;
}

export function isTabFrameRoute(name: RouteName): name is TabFrameRoute {
  const { presentation } = definitionOf(name);
  return presentation === 'tab' || presentation === 'hidden-tab';
}

export interface Location {
  route: RouteName;
  params: RouteParams;
}

export function matchLocation(pathname: string, search = ''): Location | null {
  const segments = pathname.split('/').filter((segment) => segment !== '');
  const query = new URLSearchParams(search);
  for (const definition of ROUTES) {
    if (definition.segments.length !== segments.length) continue;
    const params: RouteParams = {};
    const matches = definition.segments.every((pattern, index) => {
      const segment = segments[index] ?? '';
      if (pattern.startsWith(':')) {
        let value: string;
        try {
          value = decodeURIComponent(segment);
        } catch {
          return false;
        }
        params[pattern.slice(1)] = value;
        return value !== '';
      }
      return pattern === segment;
    });
    if (!matches) continue;
    for (const name of definition.queryParams) {
      const value = query.get(name);
      if (value !== null) params[name] = value;
    }
    return { route: definition.name, params };
  }
  return null;
}

export function buildPath(name: RouteName, params: RouteParams = {}): string {
  const definition = definitionOf(name);
  const path = definition.segments
    .map((pattern) => {
      if (!pattern.startsWith(':')) return pattern;
      const value = params[pattern.slice(1)];
      if (value === undefined || value === '') throw new Error(`route ${name} needs ${pattern.slice(1)}`);
      return encodeURIComponent(value);
    })
    .join('/');
  const query = new URLSearchParams();
  for (const key of definition.queryParams) {
    const value = params[key];
    if (value !== undefined) query.set(key, value);
  }
  const search = query.toString();
  return `/${path}${search ? `?${search}` : ''}`;
}

// The update strip stays off the full-window players.
export function showsUpdateStrip(path: string): boolean {
  return !['/watch/', '/downloads/', '/tv/'].some((prefix) => path.startsWith(prefix));
}
