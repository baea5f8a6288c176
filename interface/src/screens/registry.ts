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
  downloads: tabPlaceholder('downloads'),
  profile: ProfileScreen,
  category: CategoryScreen,
  title: TitleScreen,
  collection: CollectionScreen,
  subscription: SubscriptionScreen,
  'subscription-result': PaymentResultScreen,
  watch: BackPlaceholder,
  'offline-player': BackPlaceholder,
  login: LoginScreen,
  tv: BackPlaceholder,
};
