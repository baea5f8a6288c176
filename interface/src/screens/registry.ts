import type { ScreenRegistry } from '../shell/screenRegistry';
import { CategoryPlaceholder, StackPlaceholder, tabPlaceholder } from './Placeholder';

export const SCREENS: ScreenRegistry = {
  index: tabPlaceholder('index'),
  catalog: tabPlaceholder('catalog'),
  television: tabPlaceholder('television'),
  search: tabPlaceholder('search'),
  downloads: tabPlaceholder('downloads'),
  profile: tabPlaceholder('profile'),
  category: CategoryPlaceholder,
  title: StackPlaceholder,
  collection: StackPlaceholder,
  subscription: StackPlaceholder,
  'subscription-result': StackPlaceholder,
  watch: StackPlaceholder,
  'offline-player': StackPlaceholder,
  login: StackPlaceholder,
  tv: StackPlaceholder,
};
