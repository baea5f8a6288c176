import { lazyScreen } from '../shell/lazyScreen';
import type { ScreenRegistry } from '../shell/screenRegistry';
import { HomeScreen } from './home/HomeScreen';
import { loadLiveScreen } from './liveScreenChunk';

// Home is the tab the window opens on; every other screen comes in its own chunk.
export const SCREENS: ScreenRegistry = {
  index: HomeScreen,
  catalog: lazyScreen(() => import('./categories/CategoriesScreen'), 'CategoriesScreen'),
  television: lazyScreen(() => import('./television/TelevisionScreen'), 'TelevisionScreen'),
  search: lazyScreen(() => import('./search/SearchScreen'), 'SearchScreen'),
  downloads: lazyScreen(() => import('./downloads/DownloadsScreen'), 'DownloadsScreen'),
  profile: lazyScreen(() => import('./profile/ProfileScreen'), 'ProfileScreen'),
  category: lazyScreen(() => import('./categories/CategoryScreen'), 'CategoryScreen'),
  title: lazyScreen(() => import('./title/TitleScreen'), 'TitleScreen'),
  collection: lazyScreen(() => import('./collection/CollectionScreen'), 'CollectionScreen'),
  subscription: lazyScreen(() => import('./subscription/SubscriptionScreen'), 'SubscriptionScreen'),
  'subscription-result': lazyScreen(() => import('./subscription/PaymentResultScreen'), 'PaymentResultScreen'),
  watch: lazyScreen(() => import('./watch/WatchScreen'), 'default'),
  'offline-player': lazyScreen(() => import('./downloads/OfflinePlayerScreen'), 'OfflinePlayerScreen'),
  login: lazyScreen(() => import('./login/LoginScreen'), 'LoginScreen'),
  tv: lazyScreen(loadLiveScreen, 'default'),
};
