import type { ScreenRegistry } from '../shell/screenRegistry';
import { CollectionScreen } from './collection/CollectionScreen';
import { HomeScreen } from './home/HomeScreen';
import { LoginScreen } from './login/LoginScreen';
import { BackPlaceholder, tabPlaceholder } from './Placeholder';
import { TitleScreen } from './title/TitleScreen';

export const SCREENS: ScreenRegistry = {
  index: HomeScreen,
  catalog: tabPlaceholder('catalog'),
  television: tabPlaceholder('television'),
  search: tabPlaceholder('search'),
  downloads: tabPlaceholder('downloads'),
  profile: tabPlaceholder('profile'),
  category: BackPlaceholder,
  title: TitleScreen,
  collection: CollectionScreen,
  subscription: BackPlaceholder,
  'subscription-result': BackPlaceholder,
  watch: BackPlaceholder,
  'offline-player': BackPlaceholder,
  login: LoginScreen,
  tv: BackPlaceholder,
};
