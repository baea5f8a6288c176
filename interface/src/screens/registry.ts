import { lazy } from 'react';
import type { ScreenRegistry } from '../shell/screenRegistry';
import { CategoriesScreen } from './categories/CategoriesScreen';
import { CategoryScreen } from './categories/CategoryScreen';
import { CollectionScreen } from './collection/CollectionScreen';
import { HomeScreen } from './home/HomeScreen';
import { LoginScreen } from './login/LoginScreen';
import { BackPlaceholder, tabPlaceholder } from './Placeholder';
import { ProfileScreen } from './profile/ProfileScreen';
import { SearchScreen } from './search/SearchScreen';
import { PaymentResultScreen } from './subscription/PaymentResultScreen';
import { SubscriptionScreen } from './subscription/SubscriptionScreen';
import { TitleScreen } from './title/TitleScreen';

export const SCREENS: ScreenRegistry = {
  index: HomeScreen,
  catalog: CategoriesScreen,
  television: tabPlaceholder('television'),
  search: SearchScreen,
  downloads: lazy(() => import('./downloads/DownloadsScreen').then((module) => ({ default: module.DownloadsScreen }))),
  profile: ProfileScreen,
  category: CategoryScreen,
  title: TitleScreen,
  collection: CollectionScreen,
  subscription: SubscriptionScreen,
  'subscription-result': PaymentResultScreen,
  watch: BackPlaceholder,
  'offline-player': lazy(() =>
    import('./downloads/OfflinePlayerScreen').then((module) => ({ default: module.OfflinePlayerScreen })),
  ),
  login: LoginScreen,
  tv: BackPlaceholder,
};
