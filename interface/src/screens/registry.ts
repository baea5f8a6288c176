import { lazy } from 'react';
import type { ScreenRegistry } from '../shell/screenRegistry';
import { CategoriesScreen } from './categories/CategoriesScreen';
import { CategoryScreen } from './categories/CategoryScreen';
import { HomeScreen } from './home/HomeScreen';
import { LoginScreen } from './login/LoginScreen';
import { BackPlaceholder, tabPlaceholder } from './Placeholder';
import { ProfileScreen } from './profile/ProfileScreen';
import { SearchScreen } from './search/SearchScreen';
import { TitleScreen } from './title/TitleScreen';

// Screens away from the first tab come in their own chunks, so the start page loads less.
const CollectionScreen = lazy(() =>
  import('./collection/CollectionScreen').then((module) => ({ default: module.CollectionScreen })),
);
const SubscriptionScreen = lazy(() =>
  import('./subscription/SubscriptionScreen').then((module) => ({ default: module.SubscriptionScreen })),
);
const PaymentResultScreen = lazy(() =>
  import('./subscription/PaymentResultScreen').then((module) => ({ default: module.PaymentResultScreen })),
);

export const SCREENS: ScreenRegistry = {
  index: HomeScreen,
  catalog: CategoriesScreen,
  television: lazy(() =>
    import('./television/TelevisionScreen').then((module) => ({ default: module.TelevisionScreen })),
  ),
  search: SearchScreen,
  downloads: tabPlaceholder('downloads'),
  profile: ProfileScreen,
  category: CategoryScreen,
  title: TitleScreen,
  collection: CollectionScreen,
  subscription: SubscriptionScreen,
  'subscription-result': PaymentResultScreen,
  // The player and its rules load only when a title is watched.
  watch: lazy(() => import('./watch/WatchScreen')),
  'offline-player': BackPlaceholder,
  login: LoginScreen,
  tv: lazy(() => import('./tv/LiveScreen')),
};
