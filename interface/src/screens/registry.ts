import type { ScreenRegistry } from '../shell/screenRegistry';
import { LoginScreen } from './login/LoginScreen';
import { BackPlaceholder, tabPlaceholder } from './Placeholder';

export const SCREENS: ScreenRegistry = {
  index: tabPlaceholder('index'),
  catalog: tabPlaceholder('catalog'),
  television: tabPlaceholder('television'),
  search: tabPlaceholder('search'),
  downloads: tabPlaceholder('downloads'),
  profile: tabPlaceholder('profile'),
  category: BackPlaceholder,
  title: BackPlaceholder,
  collection: BackPlaceholder,
  subscription: BackPlaceholder,
  'subscription-result': BackPlaceholder,
  watch: BackPlaceholder,
  'offline-player': BackPlaceholder,
  login: LoginScreen,
  tv: BackPlaceholder,
};
