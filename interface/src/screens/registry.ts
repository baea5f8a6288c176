import type { ScreenRegistry } from '../shell/screenRegistry';
import { CategoriesScreen } from './categories/CategoriesScreen';
import { CategoryScreen } from './categories/CategoryScreen';
import { CollectionScreen } from './collection/CollectionScreen';
import { HomeScreen } from './home/HomeScreen';
import { LoginScreen } from './login/LoginScreen';
import { BackPlaceholder, tabPlaceholder } from './Placeholder';
import { SearchScreen } from './search/SearchScreen';
import { TitleScreen } from './title/TitleScreen';

export const SCREENS: ScreenRegistry = {
  index: HomeScreen,
  catalog: CategoriesScreen,
  television: tabPlaceholder('television'),
  search: SearchScreen,
  downloads: tabPlaceholder('downloads'),
  profile: tabPlaceholder('profile'),
  category: CategoryScreen,
  title: TitleScreen,
  collection: CollectionScreen,
  subscription: BackPlaceholder,
  'subscription-result': BackPlaceholder,
  watch: BackPlaceholder,
  'offline-player': BackPlaceholder,
  login: LoginScreen,
  tv: BackPlaceholder,
};
